// Reads arbitrary bytes as a binary label file: never a crash, a hang or a
// huge allocation, whatever the lengths and counts say.
#include "model/label_file.h"
#include "model/label_stream.h"
#include "model/ui_prompts.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

namespace {

class SilentPrompts final : public pellanor::UiPrompts {
public:
    void ShowMessage(const QString&) override { }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    static SilentPrompts prompts;
    pellanor::SetUiPrompts(&prompts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    pellanor::OpenedLabelFile opened = pellanor::ReadBinaryLabelFile(bytes);
    for (auto& label : opened.labels)
        (void)pellanor::BuildLabelStream(*label);
    return 0;
}
