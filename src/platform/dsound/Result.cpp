/*
 * Maps each Result to a string literal through one switch, so the pointer stays valid for the
 * whole run and the caller frees nothing.
 */
#include "platform/dsound/Result.h"

namespace dsound
{

const char* ResultName(Result result)
{
    // Without a default label a compiler can warn when a new enumerator has no name here.
    switch (result) {
    case Result::Ok: return "OK";
    case Result::Intermediate: return "STATE_INTERMEDIATE";
    case Result::Generic: return "GENERIC";
    case Result::InvalidParam: return "INVALIDPARAM";
    case Result::InvalidCall: return "INVALIDCALL";
    case Result::OutOfMemory: return "OUTOFMEMORY";
    case Result::ControlUnavailable: return "CONTROLUNAVAIL";
    case Result::BadFormat: return "BADFORMAT";
    case Result::BufferLost: return "BUFFERLOST";
    case Result::PriorityLevelNeeded: return "PRIOLEVELNEEDED";
    case Result::NoDriver: return "NODRIVER";
    case Result::AllocatedByOther: return "ALLOCATED";
    case Result::Uninitialised: return "UNINITIALIZED";
    case Result::NoInterface: return "NOINTERFACE";
    case Result::FileNotFound: return "FILE_NOT_FOUND";
    case Result::UnknownFileType: return "UNKNOWN_FILE_TYPE";
    case Result::CannotRender: return "CANNOT_RENDER";
    case Result::PinNotFound: return "NOT_FOUND";
    case Result::NotStopped: return "NOT_STOPPED";
    case Result::Unsupported: return "UNSUPPORTED";
    }
    // Reached by a number cast to Result that matches no enumerator, such as 20, one past
    // Unsupported.
    return nullptr;
}

}
