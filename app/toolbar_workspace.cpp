/*
 * Turns the toolbar record into compact JSON and back. The encoder writes what it is given without
 * checking it, while the decoder checks every bar and button against fixed limits and the caller's
 * rules. One bad entry refuses the whole record, so a caller never gets a partly read one. Bars
 * and buttons keep their order in both directions.
 */
#include "app/toolbar_workspace.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace pellanor {

namespace {

constexpr int kFormat = 1;
constexpr int kMaxImageBytes = 64 * 1024;
constexpr int kMaxImageSide = 64;

bool ValidImage(const QByteArray& png)
{
    // The byte limit comes first, so oversized data is never decoded; a side of 64 pixels passes,
    // 65 does not.
    if (png.size() > kMaxImageBytes)
        return false;
    const QImage image = QImage::fromData(png, "PNG");
    return !image.isNull() && image.width() <= kMaxImageSide && image.height() <= kMaxImageSide;
}

} // namespace

QString UserToolBarName(int number)
{
    // DecodeWorkspace accepts these names only for numbers 1 to 9999, without leading zeros.
    return QStringLiteral("toolbar_user_%1").arg(number);
}

QByteArray EncodeWorkspace(const WorkspaceRecord& record)
{
    QJsonArray bars;
    for (const ToolBarRecord& bar : record) {
        QJsonObject object { { QStringLiteral("name"), bar.name }, { QStringLiteral("text"), bar.textLabels } };
        if (bar.userMade) {
            object.insert(QStringLiteral("user"), true);
            object.insert(QStringLiteral("title"), bar.title);
        }
        if (bar.hasButtons) {
            QJsonArray buttons;
            for (const ToolBarButton& button : bar.buttons) {
                QJsonObject entry { { QStringLiteral("id"), button.id } };
                // An empty image must be left out: the decoder takes a present key as a picture
                // and would refuse the record.
                if (!button.image.isEmpty())
                    entry.insert(QStringLiteral("image"), QString::fromLatin1(button.image.toBase64()));
                buttons.append(entry);
            }
            object.insert(QStringLiteral("buttons"), buttons);
        }
        bars.append(object);
    }
    const QJsonObject root { { QStringLiteral("format"), kFormat }, { QStringLiteral("bars"), bars } };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<WorkspaceRecord> DecodeWorkspace(const QByteArray& data, const WorkspaceRules& rules)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonArray bars = root.value(QStringLiteral("bars")).toArray();
    // A missing format reads as 0 and is refused, but missing bars read as an empty array and give
    // an empty record.
    if (root.value(QStringLiteral("format")).toInt() != kFormat || bars.size() > kMaxWorkspaceBars)
        return std::nullopt;
    static const QRegularExpression userName(QStringLiteral("^toolbar_user_[1-9][0-9]{0,3}$"));
    WorkspaceRecord record;
    QSet<QString> names;
    for (const QJsonValue& value : bars) {
        const QJsonObject object = value.toObject();
        ToolBarRecord bar;
        bar.name = object.value(QStringLiteral("name")).toString();
        bar.userMade = object.value(QStringLiteral("user")).toBool(false);
        bar.title = object.value(QStringLiteral("title")).toString();
        bar.textLabels = object.value(QStringLiteral("text")).toBool(false);
        const bool onMenuBar = bar.name == rules.menuBar;
        const bool known
            = bar.userMade ? userName.match(bar.name).hasMatch() : onMenuBar || rules.fixedBars.contains(bar.name);
        // toObject turns a non-object into an empty object, so the value's own type is tested
        // here.
        if (!value.isObject() || !known || names.contains(bar.name) || bar.title.size() > kMaxToolBarTitleLength
            || (bar.userMade && bar.title.trimmed().isEmpty()))
            return std::nullopt;
        names.insert(bar.name);
        bar.hasButtons = bar.userMade || onMenuBar;
        const QJsonValue buttons = object.value(QStringLiteral("buttons"));
        // Buttons must be an array exactly where the bar has changeable ones: a user-made bar
        // without the array is refused, and so is a fixed bar with one.
        if (bar.hasButtons != buttons.isArray() || buttons.toArray().size() > kMaxBarButtons)
            return std::nullopt;
        for (const QJsonValue& entry : buttons.toArray()) {
            const QJsonValue id = entry.toObject().value(QStringLiteral("id"));
            ToolBarButton button;
            button.id = id.toInt();
            // toInt gives 0 for a fraction, so an id of 1.5 fails the comparison instead of
            // passing as 0. Id 0 itself skips knownButton and may repeat.
            if (!id.isDouble() || id.toDouble() != button.id
                || (button.id != 0 && !rules.knownButton(button.id, onMenuBar)))
                return std::nullopt;
            const QJsonValue image = entry.toObject().value(QStringLiteral("image"));
            if (!image.isUndefined()) {
                button.image = QByteArray::fromBase64(image.toString().toLatin1());
                // Only positive ids may carry a picture; an image that is not a string decodes to
                // no bytes and fails here too.
                if (button.id <= 0 || !ValidImage(button.image))
                    return std::nullopt;
            }
            bar.buttons.append(button);
        }
        record.append(bar);
    }
    return record;
}

} // namespace pellanor
