/*
 * Finds the pictures a user can pick from and turns fields into folder and name and back.
 * SplitPictureField supplies the folder that ListPictures searches, SelectName then picks a row of
 * the sorted list, and ChooserResult joins folder and item again. The functions share no state.
 */
#include "PictureChooser.h"

#include "HelpUtil.h"

#include <platform/files.h>

#include <algorithm>

void SplitPictureField(const CString& strField, CString& strFolder, CString& strName) {
    // The search starts at index 1, so a leading backslash stays in the name. "a\b\c" gives folder
    // "a" and name "b\c".
    const int slash = strField.GetLength() > 1 ? strField.Find(u'\\', 1) : -1;
    if (slash > 0) {
        strFolder = strField.Left(slash);
        strName = strField.Mid(slash + 1);
    } else {
        strFolder.Empty();
        strName = strField;
    }
}

void SortNames(std::vector<CString>& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
}

bool ListPictures(const CString& strImageFolder, const CString& strFolder, std::vector<CString>& names) {
    names.clear();
    CString base = strImageFolder;
    if (base.Right(1) != u"\\")
        base += u"\\";
    // A missing sub-folder still fills the list from the image folder; only the return value tells
    // the caller.
    bool ok = true;
    if (!strFolder.IsEmpty()) {
        if (FolderExists(base + strFolder))
            base += strFolder + u"\\";
        else
            ok = false;
    }
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW(base + u"*.JPG", &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const CString name(data.cFileName);
            // The length test keeps the cut of the four characters ".JPG" below within the name.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == u"." || name == u".." ||
                name.GetLength() < 4)
                continue;
            names.push_back(name.Left(name.GetLength() - 4));
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    SortNames(names);
    return ok;
}

int SelectName(const std::vector<CString>& names, const CString& strName) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].CompareNoCase(strName) == 0)
            return int(i);
    return names.empty() ? -1 : 0;
}

CString ChooserResult(bool bFolder, const CString& strFolder, const CString& strItem) {
    CString result;
    if (bFolder) {
        result = strFolder;
        if (result.Right(1) != u"\\")
            result += u"\\";
    }
    return result + strItem;
}
