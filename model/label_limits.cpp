#include "model/label_limits.h"

#include "model/managers.h"

namespace pellanor {

void PictureBudget::Admit(CPictureManager& picture)
{
    // Bytes that do not decode take nothing: the engine shows them missing.
    const std::int64_t decoded = picture.DecodedBytes();
    if (decoded <= 0)
        return;
    if (decoded > kMaxPictureDecodedBytes || decoded > kMaxFilePictureDecodedBytes - m_used) {
        picture.HideImage();
        ++m_hidden;
        return;
    }
    m_used += decoded;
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
