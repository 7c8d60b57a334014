// The chooser's lists and result without its window: the pictures of the
// image folder or of a part's folder in it, and what OK hands back.
#pragma once

#include <platform/base.h>

#include <vector>

// A picture field "folder\name" (a backslash after its first character)
// split into folder and name; the folder is empty when there is none.
void SplitPictureField(const CString& strField, CString& strFolder, CString& strName);
// The names, without ".JPG" and sorted as a sorted list box keeps them, of
// the pictures in strImageFolder, or in its sub-folder strFolder when one is
// given. False when that sub-folder does not exist: the names are then the
// image folder's own.
bool ListPictures(const CString& strImageFolder, const CString& strFolder, std::vector<CString>& names);
// Sorted as a sorted list box keeps its items.
void SortNames(std::vector<CString>& names);
// The first name equal to strName without regard to case, else 0; -1 for
// an empty list.
int SelectName(const std::vector<CString>& names, const CString& strName);
// What OK returns: with the folder on, the folder with a backslash added
// when missing, then the selected item ("" when none).
CString ChooserResult(bool bFolder, const CString& strFolder, const CString& strItem);
