// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole program on the window model with fakes, bound to real widgets on screen. The
// fixture fails, rather than hangs, when a modal dialog opens: nobody is there to close it.

#include "desktop/Binding.h"
#include "tests/support/ModelHarness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace desktoptest {

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_modalGuard.setInterval(50);
        QObject::connect(&m_modalGuard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "An unexpected modal dialog opened: \""
                              << modal->windowTitle().toStdString() << "\"";
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        m_modalGuard.start();

        ASSERT_TRUE(h.Start());
        binding = std::make_unique<desktop::Binding>(h.model);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main(), WindowWaitMs));
    }
    void TearDown() override { binding.reset(); }

    QWidget* Main() const { return binding->WindowWidget(ui::WindowId::Form1); }
    // The main window's menu bar, and the client area below it that holds the controls.
    QMenuBar* MenuBar() const {
        return Main()->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    }
    QWidget* Client() const { return binding->WidgetOf(f.MiscNotes)->parentWidget(); }
    QWidget* Window(ui::WindowId id) const { return binding->WindowWidget(id); }

    template <class T = QWidget> T* W(const ui::Control& c) const {
        T* w = qobject_cast<T*>(binding->WidgetOf(c));
        EXPECT_NE(w, nullptr) << c.name;
        return w;
    }

    // How long a window may take to become active: a hang's limit, not a speed (Qt's default of
    // 5 s is one that a loaded machine under a sanitizer can fail).
    static constexpr int WindowWaitMs = 60'000;
    // Lets queued window-system events (activation, focus moves) arrive.
    static void Settle() { QTest::qWait(30); }

    static std::string FocusName() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName().toStdString() : "(none)";
    }

    // A key as the user presses it: into whichever widget has the keyboard focus.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, key, modifiers);
    }
    static void Type(const char* text) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier); // replaces the whole text
        QTest::keyClicks(w, QString::fromLatin1(text));
    }

    // A person's double-click: press, release, double-click, release.
    static void DoubleClick(QWidget* w, QPoint at) {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
    }
    void DoubleClickItem(const ui::ListBox& list, int row) {
        auto* l = W<QListWidget>(list);
        DoubleClick(l->viewport(), l->visualItemRect(l->item(row)).center());
    }

    // Counts the runs of a control's GotFocus, keeping what it does.
    int& CountGotFocus(const ui::Control& c) {
        auto counter = std::make_shared<int>(0);
        m_counters.push_back(counter);
        std::function<void()>& handler = h.model.On(c).GotFocus;
        handler = [counter, inner = handler] {
            ++*counter;
            if (inner)
                inner();
        };
        return *counter;
    }

    testsupport::ModelHarness h;
    ui::Form1Window& f = h.f;
    std::unique_ptr<desktop::Binding> binding;

private:
    QTimer m_modalGuard;
    std::vector<std::shared_ptr<int>> m_counters;
};

} // namespace desktoptest
