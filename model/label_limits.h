#pragma once
// How much a label may hold when it is read from a file. Real labels stay
// far below these bounds (a busy label has a few hundred components with a
// handful of data sources each); the bounds keep a damaged or hostile file
// from making the program build millions of components or hold gigabytes of
// decoded pictures.
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <span>

namespace pellanor {

// Components of one label. Every component is drawn on each repaint and
// evaluated on each print, so ten thousand is already far past anything
// that can be worked with, yet opens in seconds.
inline constexpr std::size_t kMaxLabelComponents = 10000;
// Data sources of one label, all components together: ten for each of the
// most components a label may have. (The binary label stream cannot reach
// it: each of its sources takes over 10 KB of a file of at most 512 MB.)
inline constexpr std::size_t kMaxLabelDataSources = 100000;

// Pictures are kept decoded at 4 bytes a pixel. One picture may take 128 MB
// (32 million pixels: a 100 x 150 mm label at 600 dots per inch takes a
// quarter of that), which is also as much as the image decoder allocates for
// one image; the pictures of one label together, four times as much.
inline constexpr std::int64_t kMaxPictureDecodedBytes = std::int64_t(128) << 20;
inline constexpr std::int64_t kMaxLabelPictureDecodedBytes = std::int64_t(512) << 20;

inline constexpr int kTextPictureTooLarge = 94507; // id of the message in the text table

// The bytes the picture would take decoded, from the size its header
// announces (nothing is decoded); -1 when the bytes are not an image whose
// size can be read.
std::int64_t PictureDecodedBytes(std::span<const std::uint8_t> bytes);
// The picture decoded, or a null image when it does not decode or is larger
// than one picture may be.
QImage DecodeBoundedPicture(std::span<const std::uint8_t> bytes);

class CPictureManager;

// The decoded pictures of one label as it is read: a picture larger than one
// picture may be, or larger than what the label has left, is hidden (drawn
// as missing; its bytes stay and are saved).
class PictureBudget {
public:
    // Counts the picture and hides it when it does not fit; call it before
    // the picture is handed to the engine.
    void Admit(CPictureManager& picture);
    // Whether any picture was hidden.
    bool AnyHidden() const { return m_hidden > 0; }

private:
    std::int64_t m_used = 0;
    int m_hidden = 0;
};

} // namespace pellanor
