// The print-time question for keyboard sources, with a scripted prompt in
// place of the dialog.
#include "model/keyboard_input.h"

#include "common/text/wide_field.h"
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pellanor;
using namespace model_test;

namespace {

DataSource KeyboardSource(const QString& content, const QString& prompt)
{
    // The kind given here decides which struct Get finds; asking for the struct of another kind
    // gives null, so the two must agree.
    DataSource source(DSKIND_KEYBOARD);
    WriteWideField(source.Get<KeyboardStruct>()->Content, content);
    WriteWideField(source.Get<KeyboardStruct>()->Prompt, prompt);
    return source;
}

// Answers with the values it is given, or cancels.
class ScriptedPrompt final : public KeyboardInputPrompt {
public:
    bool Ask(std::vector<KeyboardInputItem>& items) override
    {
        ++asked;
        // Copied before any answer is written, so seen holds the prompts and the old contents,
        // also after a cancel.
        seen = items;
        if (cancel)
            return false;
        // Stops at the shorter list: with one answer for three items the other two keep the
        // content they came with.
        for (std::size_t i = 0; i < items.size() && i < answers.size(); ++i)
            items[i].content = answers[i];
        return true;
    }
    int asked = 0;
    bool cancel = false;
    std::vector<QString> answers;
    std::vector<KeyboardInputItem> seen;
};

class KeyboardInputTest : public LabelFixture {
protected:
    void SetUp() override
    {
        LabelFixture::SetUp();
        SetKeyboardInputPrompt(&prompt_);
    }
    void TearDown() override
    {
        // The installed pointer leads to a member of this fixture, so it is taken out before the
        // fixture is destroyed.
        SetKeyboardInputPrompt(nullptr);
        // The label is a member and would outlive TearDown, so its components are removed while
        // the base fixture's set-up still stands.
        label_.ClearLabel();
        LabelFixture::TearDown();
    }
    CComponentManager* Text(DataSourceList sources)
    {
        CComponentManager* text = label_.AddText(0, 0);
        SetSources(text, std::move(sources));
        return text;
    }
    CLabelModel label_;
    ScriptedPrompt prompt_;
};

TEST_F(KeyboardInputTest, AnswersGoIntoTheSourcesInComponentThenSourceOrder)
{
    // The fixed "-" sits between the two keyboard sources, so item numbers and source numbers
    // differ: the second answer belongs to source 2, not 1.
    CComponentManager* first = Text({ KeyboardSource("a", "one"), ScreenSource("-"), KeyboardSource("b", "two") });
    // A component without sources of this kind between the two texts must not shift the answers.
    label_.AddBox(0, 0);
    CComponentManager* second = Text({ KeyboardSource("c", "three") });
    prompt_.answers = { "x", "y", QString(1500, u'z') };
    // All three values are asked for in one go, and the result is 1 for the label, not the number
    // of values.
    EXPECT_EQ(AskKeyboardInput(label_), 1);
    ASSERT_EQ(prompt_.seen.size(), 3u);
    EXPECT_EQ(prompt_.seen[0].prompt, "one");
    EXPECT_EQ(prompt_.seen[1].content, "b");
    EXPECT_EQ(prompt_.seen[2].prompt, "three");
    EXPECT_EQ(ReadWideField(first->GetDataSourceList()[2].Get<KeyboardStruct>()->Content), "y");
    EXPECT_EQ(Content(first), "x-y");
    EXPECT_EQ(Content(second), QString(1023, u'z')) << "a value is cut to 1023 characters";
}

TEST_F(KeyboardInputTest, CancelKeepsTheValues)
{
    CComponentManager* text = Text({ KeyboardSource("a", "one") });
    prompt_.cancel = true;
    // An answer is ready but must not get through, since a cancelled prompt returns before writing
    // it.
    prompt_.answers = { "x" };
    EXPECT_EQ(AskKeyboardInput(label_), -1);
    EXPECT_EQ(ReadWideField(text->GetDataSourceList()[0].Get<KeyboardStruct>()->Content), "a");
    EXPECT_EQ(Content(text), "a");
}

TEST_F(KeyboardInputTest, LabelWithoutKeyboardSourcesIsNotAsked)
{
    Text({ ScreenSource("plain") });
    EXPECT_EQ(AskKeyboardInput(label_), 0);
    EXPECT_EQ(prompt_.asked, 0);
    SetKeyboardInputPrompt(nullptr);
    // Having nothing to ask comes before having nobody to ask: without a prompt the result is
    // still 0, not kKeyboardInputUnavailable.
    EXPECT_EQ(AskKeyboardInput(label_), 0);
}

// Nobody to ask (no prompt installed): the label is refused rather than
// printed with its sample values, which stay as they are.
TEST_F(KeyboardInputTest, WithoutAPromptKeyboardSourcesAreRefused)
{
    SetKeyboardInputPrompt(nullptr);
    CComponentManager* text = Text({ KeyboardSource("sample", "lot") });
    EXPECT_EQ(AskKeyboardInput(label_), kKeyboardInputUnavailable);
    EXPECT_EQ(ReadWideField(text->GetDataSourceList()[0].Get<KeyboardStruct>()->Content), "sample");
    EXPECT_EQ(prompt_.asked, 0);
}

TEST_F(KeyboardInputTest, SerialNumberOfTheSameComponentKeepsCounting)
{
    CComponentManager* text = Text({ KeyboardSource("", "lot"), DataSource(DSKIND_SERIAL) });
    QStringList printed;
    for (const char* typed : { "A-", "B-", "C-" }) {
        prompt_.answers = { typed };
        // Writing a typed value evaluates the text again but must not restart the serial number
        // beside it: after "A-0001" and one advance, typing "B-" gives "B-0002".
        ASSERT_EQ(AskKeyboardInput(label_), 1);
        printed.append(Content(text));
        label_.AdvanceRecords();
    }
    EXPECT_EQ(printed, QStringList({ "A-0001", "B-0002", "C-0003" }));
}

} // namespace
