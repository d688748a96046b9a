// The frame of the property dialogs: tabs, the side panel, Enter and Escape.
#include "tests/properties/properties_tests.h"

#include "widgets/controls/property_host.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Drives a property dialog frame through real widget events: switching tabs, opening the side
// panel, and pressing Enter or Escape inside a nested page. The derived host counts the calls to
// its OK hook and can refuse, so a test can tell whether the hook ran and what its answer did to
// the dialog. Each test builds its own host, adds pages, shows it and waits for exposure before it
// checks visibility or geometry.
class CountingHost : public CPropertyHost {
public:
    int okCalls = 0;
    bool refuseOk = false;

protected:
    bool OnOK() override
    {
        ++okCalls;
        return !refuseOk;
    }
};

} // namespace

void HostTest::aTabShowsOnlyItsPage()
{
    CountingHost host;
    QList<CPropertyPage*> pages;
    for (int i = 0; i < 3; ++i)
        pages.append(new CPropertyPage);
    host.AddPage(QStringLiteral("A"), pages[0]);
    host.AddPage(QStringLiteral("B"), pages[1]);
    // A null page still takes up a tab index, so tab 2 leads to no page and tab 3 leads to
    // pages[2].
    host.AddPage(QStringLiteral("none"), nullptr);
    host.AddPage(QStringLiteral("C"), pages[2]);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    struct Case {
        int tab;
        int visiblePage; // -1: none
    };
    // Page C is chosen before B was ever shown, and the tab without a page
    // shows none of them.
    for (const Case& c : { Case { 3, 2 }, Case { 2, -1 }, Case { 1, 1 }, Case { 0, 0 }, Case { 3, 2 } }) {
        host.TabBar()->setCurrentIndex(c.tab);
        QCOMPARE(host.CurrentTab(), c.tab);
        for (int i = 0; i < pages.size(); ++i)
            QCOMPARE(pages[i]->isVisible(), i == c.visiblePage);
    }
}

void HostTest::panelKeepsLeftAndTop()
{
    CountingHost host;
    host.AddPage(QStringLiteral("A"), new CPropertyPage);
    auto* panel = new QLabel(QStringLiteral("panel"));
    panel->setMinimumWidth(200);
    host.SetSidePanel(panel);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const int closedWidth = host.width();
    host.move(130, 70);
    // Read back instead of taken as 130, 70, because the platform may place the window elsewhere.
    const QPoint where = host.pos();
    host.ShowMorePanel(true);
    QVERIFY(host.MorePanelOpen());
    QVERIFY(panel->isVisible());
    QCOMPARE(host.pos(), where);
    QVERIFY2(host.width() >= closedWidth + 200, "the panel is beside the pages");
    host.ShowMorePanel(false);
    QCOMPARE(host.pos(), where);
    QCOMPARE(host.width(), closedWidth);
    QVERIFY(!panel->isVisible());
}

void HostTest::enterAndEscapeInANestedPage_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<int>("okCalls");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("result");
    QTest::newRow("enter accepted") << int(Qt::Key_Return) << false << 1 << false << int(QDialog::Accepted);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << false << 1 << false << int(QDialog::Accepted);
    // A refused OK must not finish the dialog, so the result keeps the -1 set before showing.
    QTest::newRow("enter refused by the checks") << int(Qt::Key_Return) << true << 1 << true << -1;
    QTest::newRow("escape") << int(Qt::Key_Escape) << false << 0 << false << int(QDialog::Rejected);
}

void HostTest::enterAndEscapeInANestedPage()
{
    QFETCH(int, key);
    QFETCH(bool, refuse);
    QFETCH(int, okCalls);
    QFETCH(bool, open);
    QFETCH(int, result);
    CountingHost host;
    host.refuseOk = refuse;
    auto* outer = new CPropertyPage;
    // The edit sits two pages deep, so the key has to get past both pages before the host can act
    // on it.
    auto* inner = new CPropertyPage(outer);
    (new QVBoxLayout(outer))->addWidget(inner);
    auto* edit = new QLineEdit(inner);
    (new QVBoxLayout(inner))->addWidget(edit);
    host.AddPage(QStringLiteral("outer"), outer);
    // Neither Accepted (1) nor Rejected (0), so an untouched result can be told from both.
    host.setResult(-1);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    edit->setFocus();
    QTest::keyClick(edit, static_cast<Qt::Key>(key));
    QCOMPARE(host.okCalls, okCalls);
    QCOMPARE(host.isVisible(), open);
    QCOMPARE(host.result(), result);
}
