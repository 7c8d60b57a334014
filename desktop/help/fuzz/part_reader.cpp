// Fuzzes the part reader, the picture-line parser and the page layout over
// a part held in memory (pictures are looked for in an empty folder).
#include "PageLayout.h"
#include "PartDocument.h"

#include <platform/msgbox.h>
#include <platform/testing.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// Puts arbitrary bytes through the part reader, the picture-line parser and the page layout, and
// aborts when a count passes its limit. The temporary roots, the message box handler with its
// default answers and the two part names are static and serve all runs, while the document,
// states, pictures and page are new for each input. The page is laid out twice with one context,
// the second time after UnfoldAll(0), so that layout also starts from what the first left behind.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static q5::test::TempRoots roots;
    static bool quiet = [] {
        q5::SetMessageBoxHandler([](const q5::MessageBoxRequest& r) { return q5::DefaultMessageBoxAnswer(r.type); });
        return true;
    }();
    (void)quiet;
    static CStringArray parts;
    if (parts.IsEmpty()) {
        parts.Add(u"Intro");
        parts.Add(u"WinMain");
    }
    CPartDocument doc;
    doc.SetPartNames(&parts);
    doc.ParseText(std::string(reinterpret_cast<const char*>(data), size));
    if (doc.m_nEntries > MAX_PART_ENTRIES)
        std::abort();
    for (int i = 0; i < doc.m_nEntries; ++i) {
        if (doc.Kind(i) != 'A')
            continue;
        CImageLineArray lines;
        AddImageLine(doc.m_apszTag[i] + 1, doc.m_apszText[i], lines);
    }
    CPartStates states;
    states.SetPartCount(2);
    CPictureStore pictures;
    pictures.m_strImageFolder = u"C:\\Lumetra\\Image\\";
    CFixedPageMetrics metrics(6, 12);
    CPageLayout page;
    CPageLayout::Context ctx{&doc, &states, 0, u"Intro", &pictures, &metrics, 600, 16};
    page.LayoutPart(ctx);
    states.UnfoldAll(0);
    page.LayoutPart(ctx);
    if (page.m_nTexts > MAX_PART_ENTRIES || pictures.m_nPictures > MAX_PAGE_PICTURES)
        std::abort();
    return 0;
}
