#include "engine/utils/FileArchive.h"

#include "engine/resources/File.h"

KcFileArchive::KcFileArchive(KiFile* file, KcArchive::eMode mode) : KcArchive(mode, true), m_p_file(file) {}

// Short reads leave the rest of the value as the file delivers it; callers
// check IsEof or HasFailed.
void KcFileArchive::SerialiseBytes(void* data, unsigned bytes)
{
    if (!m_p_file) {
        return;
    }
    const bool moved = IsStoring() ? m_p_file->Write(data, bytes) : m_p_file->Read(data, bytes);
    if (!moved) {
        MarkFailed();
    }
}

std::uint64_t KcFileArchive::BitsLeft() const
{
    if (!m_p_file || IsStoring()) {
        return 0;
    }
    const unsigned size = m_p_file->Size();
    const unsigned position = m_p_file->Where();
    return position < size ? 8 * static_cast<std::uint64_t>(size - position) : 0;
}

bool KcFileArchive::IsEof() const
{
    if (!m_p_file) {
        return true;
    }
    return IsLoading() && m_p_file->Eof();
}
