#pragma once

#include <cstdint>

namespace tavrix {

// The status words of client replies, bind errors and start-up errors. They share one numbering with the message ids
// of the event log.
enum class Status : uint32_t {
    Success = 0,
    UnknownRequest = 1,

    // TCP/IP
    TcpipSettingsUnavailable = 281500,
    ReleaseWorkerNotStarted = 281504,
    TcpipSettingsNotApplied = 281517,

    // Requests
    InvalidRequest = 285535,
    DriverDataOutOfRange = 285536,
    AdapterNotBound = 285537,
    ListNotAllocated = 285538,
    BufferNotAllocated = 285540,
    NoSuchAdapter = 285546,
    MissingData = 285549,
    OutputTooSmall = 285551,

    // Start-up
    CreateWindowFailed = 285556,
    CreateEventFailed = 285557,
    RegisterWindowMessageFailed = 285558,
    PostThreadMessageFailed = 285559,
    ServiceInterfaceFailed = 285560,
    StartThreadFailed = 285561,
    UnrecognizedOperatingSystem = 285562,
    AllocationFailed = 285563,
    CreateMutexFailed = 285564,
    CreateFileMappingFailed = 285565,
    MapViewOfFileFailed = 285566,
    CreateClientEventFailed = 285567,

    // Binding
    MediumQueryFailed = 285579,
    NotWindowsNt = 285580,

    // Failed driver requests, and refusals in general
    DriverRejected = 285581,
    NotSupported = 285582,
    GeneralFailure = 285583,
    InvalidParameter = 285584,
    DriverRefused = 285585,
    DriverParam018Refused = 277407,
    DiversityUnreadable = 0x800453D9,
    DiversityRefused = 0x800453DA,

    // Scanning
    ScanWithoutRadio = 0x800403E1,

    // Profiles
    AuthModeUnreadable = 269210,
    CurrentProfileUnreadable = 277400,
    CurrentProfileRefused = 277405,
    LegacyProfileNotWritten = 293790,

    // Traffic streams
    UnsupportedCodec = 0x80004005,
    NoFreeDialogToken = 0x800443C3,
    NoFreeTsid = 0x800443C4,
    StreamNotAdmitted = 0x800443C6,
    ReplacementPending = 0x800443C7,
    ProfileNotLocked = 0x800443C8,
    ProfileNotUnlocked = 0x800443C9,
    ProfileAlreadyUsed = 0x800443CA,

    // Stored settings
    ChannelMasksUnreadable = 293778,
    RecommendedChannelNotStored = 293779,
    SettingNotStored = 293782,
    PowerIndexNotStored = 293783,
    PoliciesUnreadable = 297907,
    PoliciesNotWritten = 297908,
    SupportedRatesNotStored = 0x800403CE,
    LongPreambleNotStored = 0x800403CF,
    RoamAggressivenessNotStored = 0x800403D0,
    IbssQosNotStored = 0x800403D1,
    AckModeNotStored = 0x800403D2,
    RoamAggressivenessUnreadable = 0x800403D5,
    AtimWindowUnreadable = 0x800403D6,
    AtimWindowNotStored = 0x800403D7,
    Mode11nNotStored = 0x800403DD,
    ChannelWidthNotStored = 0x800403DE,
    ScanWhenAssociatedNotStored = 0x800403E0,
    FatChannelIntoleranceNotStored = 0x800403E2,
    EventLoggingNotStored = 0x800403EB,
    DiversityNotStored = 0x800473D8,
};

// The message ids of event-log texts that have no status of their own.
inline constexpr uint32_t kNoticeMessageId = 285535;
inline constexpr uint32_t kErrorMessageId = 0x8004535F;

} // namespace tavrix
