#include "adapters/feature_set.h"

#include "base/registry.h"

namespace tavrix {

CFeatureSet::CFeatureSet()
{
    const auto key = RegistryKey::Open("SOFTWARE\\TAVRIX\\Wireless\\GUIConfiguration");
    m_FeatureSet1 = key.ReadNumber("FeatureSet1").value_or(0);
    m_FeatureSet2 = key.ReadNumber("FeatureSet2").value_or(0);
}

} // namespace tavrix
