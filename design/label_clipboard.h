#pragma once
// Components on the system clipboard, so that a copy in one label view can be
// pasted into another (also of another work area): the copies as a label
// stream under our own MIME type, and the contents of the texts as plain text.
#include "model/component_manager.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace pellanor {

inline constexpr char kComponentsMimeType[] = "application/x-pellanor-components";
// Clipboard data larger than this is not read.
inline constexpr qsizetype kMaxClipboardBytes = 64 * 1024 * 1024;

using ManagerCopies = std::vector<std::unique_ptr<CComponentManager>>;

// The clipboard form of copies (managers without engine components): the
// label stream of a label that holds them, in order.
QByteArray EncodeComponents(const ManagerCopies& copies, int dotsPerMm);
// The copies back, without engine components; none when the data is damaged
// or too large.
std::optional<ManagerCopies> DecodeComponents(const QByteArray& bytes);

// Puts copies on the system clipboard: our type, and text as plain text.
void PutComponentsOnClipboard(const ManagerCopies& copies, int dotsPerMm, const QString& text);
// What the system clipboard holds for a paste: none when it holds no
// components of ours; an empty list when it holds damaged ones.
std::optional<ManagerCopies> ComponentsOnClipboard();

} // namespace pellanor
