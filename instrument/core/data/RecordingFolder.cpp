/*
 * Keeps one process-wide list of marked folders behind a mutex; paths are brought to one form
 * before they are stored or compared, so a prefix test finds a folder's parents.
 */
#include "RecordingFolder.h"

#include <platform/paths.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_recordingLock;
std::vector<std::u16string> g_recordingFolders; // normalised, one entry per mark

std::u16string RecordingForm(const CString& folder) {
    std::u16string p(folder.GetString(), size_t(folder.GetLength()));
    std::replace(p.begin(), p.end(), u'/', u'\\');
    // The closing separator makes prefixes end at whole names: "D:\S\1\" does not match a marked
    // "D:\S\10\".
    if (!p.empty() && p.back() != u'\\')
        p += u'\\';
    return p;
}

} // namespace

void MarkRecordingFolder(const CString& folder) {
    std::u16string f = RecordingForm(folder);
    if (f.empty())
        return;
    std::lock_guard<std::mutex> lock(g_recordingLock);
    g_recordingFolders.push_back(std::move(f));
}

void UnmarkRecordingFolder(const CString& folder) {
    const std::u16string f = RecordingForm(folder);
    std::lock_guard<std::mutex> lock(g_recordingLock);
    auto it = std::find_if(g_recordingFolders.begin(), g_recordingFolders.end(),
                           [&](const std::u16string& m) { return q5::paths::EqualNoCase(m, f); });
    // Removes one entry only, so a folder marked twice stays marked until its second unmark; an
    // unknown folder changes nothing.
    if (it != g_recordingFolders.end())
        g_recordingFolders.erase(it);
}

bool HoldsRecordingFolder(const CString& folder) {
    const std::u16string f = RecordingForm(folder);
    // An empty prefix would match every mark.
    if (f.empty())
        return false;
    std::lock_guard<std::mutex> lock(g_recordingLock);
    return std::any_of(g_recordingFolders.begin(), g_recordingFolders.end(), [&](const std::u16string& m) {
        return m.size() >= f.size() && q5::paths::EqualNoCase(std::u16string_view(m).substr(0, f.size()), f);
    });
}
