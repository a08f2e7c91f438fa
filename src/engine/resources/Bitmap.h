#pragma once

#include <cstdint>

#include "engine/resources/Resource.h"
#include "engine/utils/MemoryBlock.h"

class KcColour;
class KcIFFFile;

// Module 8: pictures.
enum eBitmapError : unsigned
{
    error_bitmap_unreadable = 0x80002,
    error_bitmap_unsupported = 0x80003
};

// A picture resource ("bitmap": ".iff", ".lbm") decoded from an IFF ILBM or
// PBM picture or a 24-bit BMP file into plain RGB: width × height triples,
// rows from top to bottom, with no padding.
class KcBitmap : public KiResource
{
    KM_DECLARE_CLASS(KcBitmap);

    // Larger pictures are refused as unsupported, which keeps every size
    // computed from a header well inside 32 bits.
    static constexpr unsigned max_dimension = 16384;

    KcBitmap();
    ~KcBitmap() override;
    // The picture and a private copy of its pixels; the name and the count
    // stay the target's own.
    KcBitmap& operator=(const KcBitmap& other);

    // A failed load leaves the bitmap empty until Default runs. Each load
    // first reports progress through the hook, so a long load keeps the
    // window alive.
    bool Load(KiFile* file) override;
    typedef void (*tProgressHook)();
    // Installed by the application shell; null reports nothing.
    static void SetProgressHook(tProgressHook hook) { m_p_progress_hook = hook; }
    // A 32 × 32 checkerboard of 4 × 4 cells: green and blue in developer
    // mode, grey otherwise.
    void Default() override;

    // Pictures wider or higher than this are refused from their header,
    // before any pixel is decoded: a compressed picture of a few megabytes
    // would otherwise decode to a gigabyte. Up to max_dimension by default.
    void SetLargestSize(unsigned width, unsigned height);
    // Whether the last load refused the picture for its size.
    bool TooLarge() const { return m_too_large; }

    unsigned Width() const { return m_width; }
    unsigned Height() const { return m_height; }
    unsigned Size() const { return m_pixels.Size(); }
    const std::uint8_t* Data() const { return m_pixels.Data(); }

protected:
    // An empty bitmap, whatever other holds.
    KcBitmap(const KcBitmap& other);

    bool LoadIFF(KiFile* file);
    bool LoadBMP(KiFile* file);
    // Unpacks Height() rows of the body into pixels, Width() × planes / 8
    // bytes each. False when the body ends before the last row or a run
    // overshoots its row; nothing is read or written outside either block.
    bool DecodeImage(const std::uint8_t* body, unsigned body_size, std::uint8_t* pixels, bool compressed,
                     bool interleaved, unsigned planes) const;
    static void SetPixel(std::uint8_t* pixel, const KcColour& colour);
    // Bytes as stored; false only without an open file.
    static bool ReadNumeric(KiFile* file, void* destination, unsigned count);

    static tProgressHook m_p_progress_hook;

private:
    struct sHeader;

    void Release();
    // Takes over pixels as the picture's.
    void Adopt(unsigned width, unsigned height, KcMemoryBlock& pixels);
    bool ReadIFF(KiFile* file);
    bool ReadHeader(KcIFFFile& iff, sHeader& header);
    bool ReadBody(KcIFFFile& iff, const sHeader& header, std::uint8_t* pixels) const;
    unsigned StoredRowLength(bool interleaved, unsigned planes) const;
    bool DecodeRows(const std::uint8_t* body, unsigned body_size, std::uint8_t* pixels, std::uint8_t* row,
                    bool compressed, bool interleaved, unsigned planes) const;
    void StoreRow(const std::uint8_t* row, std::uint8_t* out, bool interleaved, unsigned planes) const;
    bool ReadBMP(KiFile* file);
    void FlipBMPRows(const std::uint8_t* rows, std::uint8_t* pixels) const;
    // Signals and records a size past the largest; m_width and m_height
    // are read.
    bool WithinLargestSize();

    unsigned m_width;
    unsigned m_height;
    KcMemoryBlock m_pixels;
    unsigned m_largest_width = max_dimension;
    unsigned m_largest_height = max_dimension;
    bool m_too_large = false;
};
