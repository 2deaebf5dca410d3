// The application title, the two message boxes and the route of errors
// that escape a handler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QVBoxLayout>

#include <stdexcept>

#include "Application.h"
#include "MessageBoxes.h"
#include "system/error.h"
#include "ui_fixtures.h"

using ui_fixtures::ModalAnswer;

namespace {

// A path passed to ApplicationTitleFromPath and the title expected from it.
struct TitleCase {
    const char* path;
    const char* title;
};

class ApplicationTitleTest : public ::testing::TestWithParam<TitleCase> {};

// The directory and everything from the first dot are dropped and the rest is lowercased except
// the first character: mIXED.Case.bin gives mixed, QUALITY.EXE gives Quality, and .hidden gives an
// empty title because its dot comes first.
TEST_P(ApplicationTitleTest, FileNameCutAtFirstDotFirstCharacterKept) {
    EXPECT_EQ(ApplicationTitleFromPath(QString::fromLatin1(GetParam().path)).toStdString(), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Names, ApplicationTitleTest,
                         ::testing::Values(TitleCase{"QUALITY.EXE", "Quality"},
                                           TitleCase{"Tool.Main.exe", "Tool"},
                                           TitleCase{"/usr/local/bin/AnalisisCitra", "Analisiscitra"},
                                           TitleCase{"C:/Program Files/x.y/ABC", "Abc"},
                                           TitleCase{"/opt/app/mIXED.Case.bin", "mixed"},
                                           TitleCase{"/bin/q", "q"},
                                           TitleCase{"/bin/.hidden", ""}));

// The test binary is named ui_tests, so the kept first character is a lower-case u.
TEST(ApplicationTitle, ComesFromThisExecutable) {
    EXPECT_EQ(ApplicationTitle().toStdString(), "ui_tests");  // the first character is kept as it is
}

struct StopCase {
    std::string message;
    std::string shown;
};

class FullStopTest : public ::testing::TestWithParam<StopCase> {};

// A full stop is added only when the last character's code is above the full stop's: ':' and '/'
// get one, while ')', '!', the double quote, space, newline and '-' lie below it, a final full
// stop is equal, and an empty message stays empty; a non-ASCII final letter also gets one.
TEST_P(FullStopTest, AppendedOnlyAfterCharactersAboveFullStop) {
    EXPECT_EQ(WithFinalFullStop(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FullStopTest,
    ::testing::Values(StopCase{"File not found", "File not found."}, StopCase{"JPEG error #42", "JPEG error #42."},
                      StopCase{"Ukuran:", "Ukuran:."}, StopCase{"a/", "a/."},
                      StopCase{"Stream read error.", "Stream read error."},
                      StopCase{"Cannot open file (x)", "Cannot open file (x)"}, StopCase{"Stop!", "Stop!"},
                      StopCase{"said \"no\"", "said \"no\""}, StopCase{"ends in space ", "ends in space "},
                      StopCase{"line\n", "line\n"}, StopCase{"minus-", "minus-"}, StopCase{"", ""},
                      StopCase{"caf\xC3\xA9", "caf\xC3\xA9."}));

// ShowModalMessage with its real box: run, answered from inside.
struct ShownBox {
    // What the answering callback read from the box; fields stay empty or zero if it never ran or
    // no label named MessageText was found.
    QString title;
    QString text;
    Qt::WindowFlags flags;
    QStringList buttons;
    // Holds the last button's isDefault, which is the OK button's when the box has only that
    // button.
    bool okIsDefault = false;
    QRect labelRect;
    int lineHeight = 0;
    QRect frame;
    bool answered = false;
    bool leftOpen = false;
};

// ShowModalMessage blocks until its box closes, so the ModalAnswer is set up first; its callback
// reads the open box and then closes it with the given action, which lets the call return.
ShownBox ShowAndAnswer(const QString& text, const std::function<void(QDialog*)>& close) {
    ShownBox seen;
    ModalAnswer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QDialog*>(modal);
        // A failing ASSERT here only returns from the callback, leaving the fields empty for the
        // caller's checks to catch.
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.flags = box->windowFlags();
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
            seen.buttons << button->text();
            seen.okIsDefault = button->isDefault();
        }
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("MessageText"))) {
            seen.text = label->text();
            seen.labelRect = label->geometry();
            seen.lineHeight = label->fontMetrics().height();
        }
        seen.frame = box->frameGeometry();
        close(box);
    });
    ShowModalMessage(text);
    seen.answered = answer.Answered();
    seen.leftOpen = answer.LeftOpen();
    return seen;
}

// The first push button, which is OK since the box has only one, as the first test checks.
QPushButton* OkButton(QDialog* box) {
    return box->findChild<QPushButton*>();
}

TEST(ShowModalMessage, ShowsTitleTextAndOneDefaultOkWithOnlyACloseButton) {
    const ShownBox seen = ShowAndAnswer(QStringLiteral("Program ini hanya untuk citra dengan format pixel 24 bit"),
                                        [](QDialog* box) { QTest::keyClick(box, Qt::Key_Return); });
    ASSERT_TRUE(seen.answered);
    EXPECT_FALSE(seen.leftOpen) << "Enter did not close the box";
    EXPECT_EQ(seen.title, ApplicationTitle());
    EXPECT_EQ(seen.text, QStringLiteral("Program ini hanya untuk citra dengan format pixel 24 bit"));
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(seen.okIsDefault);
    EXPECT_TRUE(seen.flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(seen.flags & Qt::WindowTitleHint);
    EXPECT_FALSE(seen.flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(seen.flags & Qt::WindowMaximizeButtonHint);
    // One line for a short text, centred on the screen.
    EXPECT_LE(seen.labelRect.height(), seen.lineHeight + 1);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A pixel of slack allows for rounding when odd sizes are halved.
    EXPECT_LE(std::abs(seen.frame.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(seen.frame.center().y() - screen.center().y()), 1);
}

TEST(ShowModalMessage, ClosesOnEscapeOnOkAndOnTheCloseButton) {
    const std::pair<const char*, std::function<void(QDialog*)>> ways[] = {
        {"Esc", [](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"click on OK", [](QDialog* box) { QTest::mouseClick(OkButton(box), Qt::LeftButton); }},
        {"Space on OK", [](QDialog* box) { QTest::keyClick(OkButton(box), Qt::Key_Space); }},
        {"close button", [](QDialog* box) { box->close(); }},
    };
    // Each way gets its own box, and every one must both reach the box and close it.
    for (const auto& [name, close] : ways) {
        const ShownBox seen = ShowAndAnswer(QStringLiteral("Luas citra asli dan Luas citra hasil manipulasi tidak sama!"), close);
        EXPECT_TRUE(seen.answered) << name;
        EXPECT_FALSE(seen.leftOpen) << name << " did not close the box";
    }
}

TEST(ShowModalMessage, WrapsLongTextAtHalfTheScreenWidth) {
    QString text;
    // Sixty short words, much wider than half a screen, so the text must wrap.
    for (int i = 0; i < 60; ++i) {
        text += QStringLiteral("kata%1 ").arg(i);
    }
    text += QStringLiteral("akhir");
    const ShownBox seen = ShowAndAnswer(text, [](QDialog* box) { QTest::keyClick(box, Qt::Key_Return); });
    ASSERT_TRUE(seen.answered);
    EXPECT_FALSE(seen.leftOpen);
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    EXPECT_LE(seen.labelRect.width(), halfScreen);
    // The lower bound catches wrapping at a width far below the half-screen limit.
    EXPECT_GE(seen.labelRect.width(), halfScreen * 3 / 4) << "wrapped far narrower than allowed";
    EXPECT_GE(seen.labelRect.height(), 3 * seen.lineHeight) << "a text several half-screens long needs several lines";
}

// Both boxes are dialogs of the main window (its transient children), so
// window managers keep them with it and give them no minimise button;
// with no window active they still find the main window.
TEST(MessageBoxes, AreDialogsOfTheMainWindow) {
    QWidget mainWindow;
    mainWindow.resize(300, 200);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    struct Seen {
        QWidget* owner = nullptr;
        QWindow* transientParent = nullptr;
        Qt::WindowType type = Qt::Widget;
    };
    // Records the box's parent, transient parent and window type, then closes it with Escape so
    // the blocking call returns.
    const auto look = [](QWidget* modal, Seen& seen) {
        seen.owner = modal->parentWidget();
        seen.transientParent = modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
        seen.type = modal->windowType();
        QTest::keyClick(modal, Qt::Key_Escape);
    };
    for (const bool active : {true, false}) {
        if (active) {
            mainWindow.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
        } else {
            // Activating and then hiding another top-level window leaves no window active, which
            // the wait below confirms.
            QWidget other;  // takes the activation, then goes
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
            other.hide();
            ASSERT_TRUE(ui_fixtures::WaitUntil([] { return QApplication::activeWindow() == nullptr; }));
        }
        const char* state = active ? "active" : "not active";
        Seen modal;
        // Each answer is created before its call because both calls block until their box closes.
        ModalAnswer answerModal([&](QWidget* box) { look(box, modal); });
        ShowModalMessage(QStringLiteral("Citra belum dibuka"));
        ASSERT_TRUE(answerModal.Answered()) << state;
        EXPECT_EQ(modal.owner, &mainWindow) << state;
        EXPECT_EQ(modal.transientParent, mainWindow.windowHandle()) << state;
        EXPECT_EQ(modal.type, Qt::Dialog) << state;

        Seen error;
        ModalAnswer answerError([&](QWidget* box) { look(box, error); });
        ReportUncaughtError(std::string("Bitmap image is not valid"));
        ASSERT_TRUE(answerError.Answered()) << state;
        EXPECT_EQ(error.owner, &mainWindow) << state;
        EXPECT_EQ(error.transientParent, mainWindow.windowHandle()) << state;
        EXPECT_EQ(error.type, Qt::Dialog) << state;
    }
}

TEST(ShowModalMessage, HookReceivesTheTextInsteadOfTheBox) {
    QStringList received;
    // While a hook is set the texts reach it in call order and no box opens; the empty hook set
    // afterwards restores the real box for later tests.
    SetModalMessageHook([&](const QString& text) { received << text; });
    ShowModalMessage(QStringLiteral("satu"));
    ShowModalMessage(QStringLiteral("dua"));
    SetModalMessageHook({});
    EXPECT_EQ(received, (QStringList{QStringLiteral("satu"), QStringLiteral("dua")}));
}

// A widget whose custom events throw or count, to drive the event loop.
class Thrower : public QWidget {
public:
    // Two user event types: one throws a CitraError from inside event delivery, the other only
    // counts.
    static constexpr QEvent::Type kThrow = QEvent::Type(QEvent::User + 1);
    static constexpr QEvent::Type kCount = QEvent::Type(QEvent::User + 2);
    int counted = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == kThrow) {
            throw CitraError("File not found");
        }
        if (e->type() == kCount) {
            ++counted;
            // Returning true marks the count event handled so QWidget::event never sees it.
            return true;
        }
        return QWidget::event(e);
    }
};

class UncaughtErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reports go to this list instead of a box; TearDown empties the hook so later tests show
        // the real box again.
        SetUncaughtErrorHook([this](const QString& text) { reported << text; });
    }
    void TearDown() override { SetUncaughtErrorHook({}); }
    QStringList reported;
};

TEST_F(UncaughtErrorTest, ErrorInAnEventHandlerIsReportedAndTheLoopGoesOn) {
    Thrower widget;
    QCoreApplication::postEvent(&widget, new QEvent(Thrower::kCount));
    QCoreApplication::postEvent(&widget, new QEvent(Thrower::kThrow));
    QCoreApplication::postEvent(&widget, new QEvent(Thrower::kCount));
    // The three posted events are delivered in order during this call; "File not found" ends in
    // 'd', above the full stop, so the report gains one, and counted reaching 2 proves the event
    // after the throw still arrived.
    QCoreApplication::sendPostedEvents(&widget);
    EXPECT_EQ(reported, QStringList{QStringLiteral("File not found.")});
    EXPECT_EQ(widget.counted, 2) << "events after the error were not delivered";
}

TEST_F(UncaughtErrorTest, ErrorInAClickHandlerEndsItThereAndLaterClicksStillWork) {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("&Buka"), &window);
    int started = 0;
    int finished = 0;
    // The first click throws before finished is counted; the second runs through, showing the
    // button still works.
    BindClick(button, [&] {
        ++started;
        if (started == 1) {
            throw std::runtime_error("Cannot open file \"x.bmp\". No such file or directory");
        }
        ++finished;
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(finished, 1);
    // The message ends in 'y', above the full stop, so one is appended.
    EXPECT_EQ(reported, QStringList{QStringLiteral("Cannot open file \"x.bmp\". No such file or directory.")});
    // The thrown click must not leave the button held down.
    EXPECT_FALSE(button->isDown());
}

TEST(ReportUncaughtError, ShowsAnApplicationModalStopBoxThenGivesTheFocusBack) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus is put on the second field so the test can see it return there rather than to the
    // first.
    second->setFocus();
    ASSERT_TRUE(second->hasFocus());

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    // Starts at the window; the callback overwrites it with the box's actual parent.
    QWidget* owner = &window;
    Qt::WindowModality modality = Qt::NonModal;
    ModalAnswer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        title = box->windowTitle();
        text = box->text();
        buttons = box->standardButtons();
        owner = box->parentWidget();
        modality = box->windowModality();
        // Return presses OK and closes the box, letting ReportUncaughtError return.
        QTest::keyClick(box, Qt::Key_Return);
    });
    ReportUncaughtError(CitraError("Bitmap image is not valid"));
    ASSERT_TRUE(answer.Answered());
    EXPECT_FALSE(answer.LeftOpen());
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(title, ApplicationTitle());
    EXPECT_EQ(text, QStringLiteral("Bitmap image is not valid."));
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(owner, &window);
    EXPECT_EQ(modality, Qt::ApplicationModal);

    // Once the box closes the window is active again and the field that had focus before still has
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(second->hasFocus());
}

}  // namespace
