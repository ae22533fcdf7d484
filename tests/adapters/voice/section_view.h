#pragma once

#include "base/handles.h"
#include "sim/bytes.h"

namespace sim {

// A named section as another program opens it.
class SectionView {
public:
    SectionView(const std::string& name, size_t size)
        : m_Section(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str())),
          m_View(MapViewOfFile(m_Section.Get(), FILE_MAP_READ, 0, 0, size)), m_Size(size)
    {
    }

    // Empty when there is no such section.
    Bytes Read() const { return Bytes::Copy(m_View.Get(), m_Size); }

private:
    tavrix::UniqueHandle m_Section;
    tavrix::UniqueView m_View;
    size_t m_Size;
};

} // namespace sim
