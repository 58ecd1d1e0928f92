/*
 * Keeps a save folder for this process by opening its lock file with no sharing at all, so any
 * later open of that file fails with a sharing violation until the handle is closed by release or
 * the destructor.
 */
#include "foundation/app/SaveFolderLock.h"

#include "foundation/logging/Logger.h"

#include <windows.h>

namespace Ulvo {

SaveFolderLock::~SaveFolderLock()
{
    release();
}

SaveFolderLock::Result SaveFolderLock::take(const std::wstring& saveFolder)
{
    // A hold from an earlier take is closed first, so calling take twice never keeps two handles.
    release();
    const std::wstring path = saveFolder + L"\\lock";
    // Share mode 0 refuses every other open while this handle lives; OPEN_ALWAYS creates the file
    // when it is missing.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        m_handle = handle;
        return TAKEN;
    }
    const DWORD error = GetLastError();
    // Not logged: the logs are the running game's (the caller says so on its own).
    if (error == ERROR_SHARING_VIOLATION)
        return IN_USE;
    mainLogger().log(100, LOG_TYPE_WARNING, L"Ulvo::SaveFolderLock: ", path, L" cannot be opened (error ",
                     std::to_wstring(error), L"); the folder stays unlocked\n");
    return NOT_POSSIBLE;
}

void SaveFolderLock::release()
{
    if (m_handle)
        CloseHandle(m_handle);
    m_handle = nullptr;
}

} // namespace Ulvo
