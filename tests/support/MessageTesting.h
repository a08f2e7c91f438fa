#pragma once

#include <string>

#include "engine/utils/BitArchive.h"
#include "engine/utils/Message.h"

namespace message_testing
{
// The bytes the message's Serialise stores.
inline std::string Stored(KmBase& message)
{
    KcBitArchive archive(KcArchive::Store);
    message.Serialise(archive);
    return std::string(reinterpret_cast<const char*>(archive.Bytes()), archive.ByteCount());
}

// A message made from its id alone and read back from the bytes, as a
// receiving device does, without the checks of the wire.
inline KcPtr<KmBase> Loaded(unsigned id, const std::string& bytes)
{
    KcPtr<KmBase> message(KcMessageRegistry::Instance().CreateMessage(id));
    KcBitArchive archive(KcArchive::Load);
    archive.SetBits(bytes.data(), static_cast<unsigned>(bytes.size() * 8));
    message->Serialise(archive);
    return message;
}

// The message as a receiver reads it back from what it stores.
template<class T>
KcPtr<T> Reloaded(T& message)
{
    KcPtr<KmBase> loaded = Loaded(message.ID(), Stored(message));
    return KcPtr<T>(static_cast<T*>(loaded.Get()));
}
}  // namespace message_testing
