#pragma once
// How much a label file may hold when it is read. Real labels stay far below
// these bounds (a busy label has a few hundred components with a handful of
// data sources each); the bounds keep a damaged or hostile file from making
// the program build millions of components or hold gigabytes of decoded
// pictures or data sources.
#include "platform/elemiq/elemiq.h"

#include <cstddef>
#include <cstdint>

namespace pellanor {

// Components of one file, all its labels together. Every component is
// drawn on each repaint and evaluated on each print, so ten thousand is
// already far past anything that can be worked with, yet opens in seconds.
inline constexpr std::size_t kMaxFileComponents = 10000;
// Data sources of one file, all its labels together. A source is held
// twice while its label is open (the component's list and its data-source
// manager's copy), at up to 16 KB a copy: ten thousand take some 350 MB to
// open. (A compressed XML file of a few kilobytes can name that many; the
// binary form stores each source whole.)
inline constexpr std::size_t kMaxFileDataSources = 10000;

// Pictures (see the engine: one picture takes at most
// kMaxPictureDecodedBytes decoded, measured on what the decoder gives); the
// pictures of one file together, four times as much.
using elemiq::AnnouncedPictureBytes;
using elemiq::DecodeBoundedPicture;
using elemiq::kMaxPictureDecodedBytes;
using elemiq::MeasurePicture;
inline constexpr std::int64_t kMaxFilePictureDecodedBytes = std::int64_t(512) << 20;

inline constexpr int kTextPictureTooLarge = 94507; // id of the message in the text table

class CPictureManager;

// The decoded pictures of one file as it is read: a picture larger than one
// picture may be, or larger than what the file has left, is hidden (drawn
// as missing; its bytes stay and are saved).
class PictureBudget {
public:
    // Counts the picture by what it decodes to and hides it when it does not
    // fit; call it before the picture is handed to the engine. A picture
    // whose header already announces more than fits is not decoded, nor is
    // any once the pictures decoded have taken the file's room.
    void Admit(CPictureManager& picture);
    // Whether any picture was hidden.
    bool AnyHidden() const { return m_hidden > 0; }

private:
    std::int64_t m_used = 0;
    int m_hidden = 0;
};

// Components or data sources of one file as it is read. A reader takes
// room for them before it makes them; a file that holds more is damaged, and
// its reading ends there.
class CountBudget {
public:
    explicit CountBudget(std::size_t bound) : m_left(bound) { }
    // Counts count more when they fit; false (nothing counted, and the budget
    // remembers it was exceeded) when not.
    bool Take(std::size_t count);
    bool Exceeded() const { return m_exceeded; }

private:
    std::size_t m_left;
    bool m_exceeded = false;
};

// What the labels of one file may still take as the file is read.
struct LabelFileBudget {
    CountBudget components { kMaxFileComponents };
    CountBudget sources { kMaxFileDataSources };
    PictureBudget pictures;
};

} // namespace pellanor
