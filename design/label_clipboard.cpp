/*
 * Carries component copies across the clipboard by packing them into a whole label. For a copy, a
 * temporary label is filled with clones and serialised; for a paste, the bytes are read into
 * another temporary label and its components are cloned out again.
 */
#include "design/label_clipboard.h"

#include "common/io/byte_reader.h"
#include "model/component_factory.h"
#include "model/label_stream.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace pellanor {

namespace {

// A label made only to carry copies: drawn at no view's scale.
constexpr float kCarrierScale = 4.0f;

} // namespace

QByteArray EncodeComponents(const ManagerCopies& copies, int dotsPerMm)
{
    CLabelModel carrier;
    for (const auto& copy : copies) {
        // Null entries are skipped, so the stream may hold fewer components than the list.
        if (copy)
            carrier.AppendComponent(
                CloneComponentToLabel(copy.get(), kCarrierScale, kCarrierScale, static_cast<float>(dotsPerMm)));
    }
    const std::vector<std::uint8_t> stream = BuildLabelStream(carrier);
    return QByteArray(reinterpret_cast<const char*>(stream.data()), static_cast<qsizetype>(stream.size()));
}

std::optional<ManagerCopies> DecodeComponents(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxClipboardBytes)
        return std::nullopt;
    CLabelModel carrier;
    ByteReader in(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const LabelReadResult read = ReadLabelStream(carrier, in);
    // One damaged spot rejects the whole paste; components read before it are dropped too.
    if (read.damaged || in.Failed())
        return std::nullopt;
    ManagerCopies copies;
    // These pointers belong to the carrier, which is destroyed on return, so the caller has to get
    // clones.
    for (CComponentManager* component : carrier.Components()) {
        if (auto copy = CloneComponentManager(component))
            copies.push_back(std::move(copy));
    }
    return copies;
}

void PutComponentsOnClipboard(const ManagerCopies& copies, int dotsPerMm, const QString& text)
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kComponentsMimeType), EncodeComponents(copies, dotsPerMm));
    data->setText(text);
    // The clipboard takes ownership of data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

std::optional<ManagerCopies> ComponentsOnClipboard()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const QString type = QString::fromLatin1(kComponentsMimeType);
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    std::optional<ManagerCopies> copies = DecodeComponents(data->data(type));
    // Damaged data becomes an empty list because nullopt already stands for a clipboard without
    // our type.
    if (!copies)
        return ManagerCopies {};
    return copies;
}

} // namespace pellanor
