// Image lists: images cut from bitmaps, transparency by mask colour or mask
// bitmap, drawing styles, and the CImageList wrapper over resources.
#include <platform/ui.h>

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kBack = RGB(0, 0, 200);

// Two 4 x 3 images side by side: image 0 red with a key-coloured left
// column, image 1 green with a key-coloured top row.
q5::Raster Strip() {
    q5::Raster r(8, 3, q5::PixelFromColor(RGB(255, 0, 0)));
    for (int y = 0; y < 3; ++y)
        for (int x = 4; x < 8; ++x)
            r.Set(x, y, q5::PixelFromColor(RGB(0, 255, 0)));
    for (int y = 0; y < 3; ++y)
        r.Set(0, y, q5::PixelFromColor(kKey));
    for (int x = 4; x < 8; ++x)
        r.Set(x, 0, q5::PixelFromColor(kKey));
    return r;
}

// A 10 x 10 target filled with the background colour.
struct Target {
    Target() {
        bitmap = CreateBitmapFromRaster(q5::Raster(10, 10, q5::PixelFromColor(kBack)));
        dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, bitmap);
    }
    ~Target() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    HBITMAP bitmap;
    HDC dc;
};

TEST(ImageListTest, AddMaskedCutsImagesAndDrawsTransparently) {
    HIMAGELIST l = ImageList_Create(4, 3, ILC_COLOR24 | ILC_MASK, 2, 0);
    ASSERT_NE(l, nullptr);
    HBITMAP b = CreateBitmapFromRaster(Strip());
    EXPECT_EQ(ImageList_AddMasked(l, b, kKey), 0);
    EXPECT_EQ(ImageList_AddMasked(l, b, kKey), 2); // grows past the initial count
    EXPECT_EQ(ImageList_GetImageCount(l), 4);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(l, &cx, &cy));
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 3);

    struct Case {
        UINT style;
        COLORREF listBack;
        COLORREF keyPixel; // what a transparent pixel of image 0 shows
        COLORREF redPixel; // what an opaque pixel shows
    } cases[] = {
        {ILD_NORMAL, CLR_NONE, kBack, RGB(255, 0, 0)},
        {ILD_TRANSPARENT, RGB(255, 255, 0), kBack, RGB(255, 0, 0)},
        {ILD_NORMAL, RGB(255, 255, 0), RGB(255, 255, 0), RGB(255, 0, 0)},
        {ILD_MASK, CLR_NONE, RGB(255, 255, 255), RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        ImageList_SetBkColor(l, c.listBack);
        Target t;
        ASSERT_TRUE(ImageList_Draw(l, 0, t.dc, 2, 2, c.style));
        EXPECT_EQ(t.At(2, 2), c.keyPixel);
        EXPECT_EQ(t.At(3, 4), c.redPixel);
        EXPECT_EQ(t.At(6, 2), kBack); // outside the image (right edge excluded)
        EXPECT_EQ(t.At(1, 2), kBack);
    }
    {
        ImageList_SetBkColor(l, CLR_NONE);
        Target t;
        ASSERT_TRUE(ImageList_Draw(l, 1, t.dc, 0, 0, ILD_SELECTED));
        EXPECT_EQ(t.At(0, 0), kBack);
        const COLORREF blended = t.At(1, 1);
        EXPECT_NE(blended, RGB(0, 255, 0)); // mixed with the highlight colour
        EXPECT_NE(blended, kBack);
    }
    ImageList_Remove(l, 0);
    EXPECT_EQ(ImageList_GetImageCount(l), 3);
    {
        Target t; // image 1 moved to index 0
        ImageList_Draw(l, 0, t.dc, 0, 0, ILD_TRANSPARENT);
        EXPECT_EQ(t.At(0, 0), kBack);
        EXPECT_EQ(t.At(0, 1), RGB(0, 255, 0));
    }
    ImageList_RemoveAll(l);
    EXPECT_EQ(ImageList_GetImageCount(l), 0);
    DeleteObject(b);
    EXPECT_TRUE(ImageList_Destroy(l));
}

TEST(ImageListTest, MaskBitmapListWithoutMaskAndRefusals) {
    // A mask bitmap: white marks transparent pixels.
    q5::Raster mask(4, 3, 0);
    mask.Set(1, 1, 0xFFFFFF);
    HBITMAP image = CreateBitmapFromRaster(q5::Raster(4, 3, q5::PixelFromColor(RGB(10, 20, 30))));
    HBITMAP maskBitmap = CreateBitmapFromRaster(mask);
    HIMAGELIST masked = ImageList_Create(4, 3, ILC_MASK, 1, 1);
    HIMAGELIST plain = ImageList_Create(4, 3, ILC_COLOR24, 1, 1);
    EXPECT_EQ(ImageList_Add(masked, image, maskBitmap), 0);
    EXPECT_EQ(ImageList_AddMasked(plain, image, RGB(10, 20, 30)), 0); // no mask: the key is ignored
    Target t;
    ImageList_Draw(masked, 0, t.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(t.At(1, 1), kBack);
    EXPECT_EQ(t.At(0, 0), RGB(10, 20, 30));
    ImageList_Draw(plain, 0, t.dc, 5, 5, ILD_TRANSPARENT);
    EXPECT_EQ(t.At(5, 5), RGB(10, 20, 30));

    // A bitmap narrower than one image, bad indexes and a destroyed list are refused.
    HBITMAP narrow = CreateBitmapFromRaster(q5::Raster(3, 3, 0));
    EXPECT_EQ(ImageList_Add(masked, narrow, nullptr), -1);
    EXPECT_FALSE(ImageList_Draw(masked, 1, t.dc, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(masked, -1, t.dc, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Remove(masked, 5));
    EXPECT_EQ(ImageList_Create(0, 16, ILC_MASK, 1, 1), nullptr);
    EXPECT_TRUE(ImageList_Destroy(plain));
    EXPECT_FALSE(ImageList_Destroy(plain));
    EXPECT_EQ(ImageList_GetImageCount(plain), 0);
    EXPECT_EQ(ImageList_Add(plain, image, nullptr), -1);
    ImageList_Destroy(masked);
    for (HBITMAP b : {image, maskBitmap, narrow})
        DeleteObject(b);
}

TEST(ImageListTest, CImageListFromResourceAttachAndFromHandle) {
    q5::RegisterBitmapResource(7301, Strip());
    {
        CImageList list;
        EXPECT_FALSE(list.Create(7399, 4, 1, kKey)); // no such resource
        ASSERT_TRUE(list.Create(7301, 4, 1, kKey));
        EXPECT_EQ(list.GetImageCount(), 2);
        Target t;
        CDC* dc = CDC::FromHandle(t.dc);
        EXPECT_TRUE(list.Draw(dc, 1, POINT{0, 0}, ILD_TRANSPARENT));
        EXPECT_EQ(t.At(1, 0), kBack);
        EXPECT_EQ(t.At(1, 1), RGB(0, 255, 0));

        CBitmap more;
        ASSERT_TRUE(more.LoadBitmap(7301));
        EXPECT_EQ(list.Add(&more, kKey), 2);
        EXPECT_EQ(CImageList::FromHandle(list.GetSafeHandle())->GetImageCount(), 4);

        HIMAGELIST h = list.Detach();
        EXPECT_EQ(list.GetSafeHandle(), nullptr);
        EXPECT_EQ(ImageList_GetImageCount(h), 4); // detaching keeps the list
        CImageList other;
        ASSERT_TRUE(other.Attach(h));
        EXPECT_FALSE(other.Attach(h)); // already holds one
    }                                  // the destructor destroys the attached list
}

} // namespace
