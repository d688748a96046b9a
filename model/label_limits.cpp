#include "model/label_limits.h"

#include "model/managers.h"

#include <QImage>

#include <algorithm>

namespace pellanor {

void PictureBudget::Admit(CPictureManager& picture)
{
    if (picture.Image().empty())
        return;
    const std::int64_t room = std::min(kMaxPictureDecodedBytes, kMaxFilePictureDecodedBytes - m_used);
    bool fits = picture.DecodedBytes() <= room;
    if (fits) {
        // The header can announce less than the decoder gives. What was
        // decoded counts, shown or not, so that the pictures of a file are
        // decoded to be measured only until its room is spent. Bytes that do
        // not decode take nothing: the engine shows them missing.
        QImage image;
        const std::int64_t decoded = MeasurePicture(picture.Image(), &image);
        m_used += std::max<std::int64_t>(decoded, 0);
        fits = decoded <= room;
        if (fits)
            picture.KeepDecodedImage(std::move(image)); // the engine takes it instead of decoding again
    }
    if (!fits) {
        picture.HideImage();
        ++m_hidden;
    }
}

bool CountBudget::Take(std::size_t count)
{
    if (count > m_left) {
        m_exceeded = true;
        return false;
    }
    m_left -= count;
    return true;
}

} // namespace pellanor
