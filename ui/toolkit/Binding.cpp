/*
 * Builds a Qt widget for each control, menu item and window of the model, then keeps the two sides
 * in step. User input arrives through Qt signals and the event filter and goes to the model's User
 * methods, or straight into a record for edits and list selections; Sync copies the model's state
 * back to the widgets. Control and window pairs remember what was last applied, so that only
 * differences touch a widget. While Sync writes, m_applying makes the signal handlers and the
 * filter stand down, because Qt also reports changes made by the program. Pointers into the model
 * are kept throughout, so it must outlive the binding.
 */
#include "ui/toolkit/Binding.h"

#include "ui/toolkit/QtPlatform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace toolkit {

namespace {

// Integer division drops the fraction, so positions and sizes round towards zero.
int Px(int twips) {
    return twips / TwipsPerPixel;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Qt's text widgets use bare line feeds; the model keeps CR LF.
QString ToWidgetText(const std::string& s) {
    QString t = Q(s);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}
std::string FromWidgetText(QString t) {
    // Pairs already present are reduced to bare line feeds first; otherwise the second replacement
    // would turn "a\r\nb" into "a\r\r\nb". With both steps, "a\nb" and "a\r\nb" both end as
    // "a\r\nb".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return t.toStdString();
}

QColor ToQColor(ui::Colour c) {
    return QColor(ui::RedOf(c), ui::GreenOf(c), ui::BlueOf(c));
}

// Writes one role in all three colour groups. A toolkit default colour takes the standard
// palette's active shade even for the disabled group, so Qt's usual greying does not show.
void SetRole(QPalette& p, QPalette::ColorRole role, ui::Colour c, const QPalette& standard) {
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Closed fields keep their colours, so a message stays readable on grey.
        p.setColor(group, role,
                   ui::IsToolkitDefault(c) ? standard.color(QPalette::Active, role) : ToQColor(c));
    }
}

QFont ToQFont(const ui::Font& f) {
    QFont font(Q(f.name));
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

// CustomizeWindowHint switches off Qt's default decorations, so a window has just the hints listed
// here: title and close button, plus minimise where the record asks for it. No maximise button is
// requested, in keeping with the fixed sizes that ApplyWindow sets.
Qt::WindowFlags FixedBorderFlags(const ui::Window& w) {
    Qt::WindowFlags flags =
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    flags |= (w.border == ui::BorderStyle::FixedDialog) ? Qt::Dialog : Qt::Window;
    if (w.minimiseButton)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

} // namespace

void SubstituteDesignFonts() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

Binding::Binding(ui::WindowModel& model) : m_model(model) {
    SubstituteDesignFonts();
    // Closing a window is the model's decision, and the program quits from Sync once the model has
    // ended. Qt must not quit by itself when the last visible window goes.
    QApplication::setQuitOnLastWindowClosed(false);

    // The main window comes first because the help and About windows take it as their parent. They
    // are still separate windows through their flags, but the main window owns them.
    m_main = new QMainWindow(nullptr, FixedBorderFlags(model.Form1));
    auto* mainClient = new QWidget(m_main);
    m_main->setCentralWidget(mainClient);
    BuildWindow(model.Form1, m_main, mainClient);
    BuildMenus();

    auto* help = new QWidget(m_main, FixedBorderFlags(model.HelpVeltrum));
    // Showing help must not take the keyboard focus from the field in use.
    help->setAttribute(Qt::WA_ShowWithoutActivating);
    BuildWindow(model.HelpVeltrum, help, help);

    auto* about = new QWidget(m_main, FixedBorderFlags(model.AboutVeltrum));
    BuildWindow(model.AboutVeltrum, about, about);

    // A null widget means that the focus left the application, which the model is not told about.
    // Focus changes caused by ApplyFocus are skipped through m_applying, so the model does not
    // hear its own request back as a user's action.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_applying || !now)
            return;
        if (ui::Control* c = ControlOf(now)) {
            m_model.UserFocus(*c);
            AfterEvent();
        }
    });
    Sync();
}

Binding::~Binding() {
    // Help and About are children of the main window and the controls are children of their
    // windows, so this one delete frees the whole widget tree.
    delete m_main;
}

// Makes the widgets of one window in the order of ForEachControl, and records each under one index
// that both lookup maps share. Nothing is coloured, filled or shown here; the first Sync does
// that.
template <class W> void Binding::BuildWindow(W& window, QWidget* top, QWidget* client) {
    top->setObjectName(Q(window.name));
    top->move(Px(window.left), Px(window.top));
    top->installEventFilter(this);
    // The height of -1 marks a window that has never been applied, so the first ApplyWindow sets
    // its title and size.
    m_windows.push_back({&window, top, client, -1, false, true, {}});
    std::vector<std::pair<int, QWidget*>> tabOrder;
    window.ForEachControl([&](ui::Control& c) {
        QWidget* w = MakeWidget(c, client);
        // The index must be in the map before Connect runs, because Connect reads it from there.
        m_byControl[&c] = m_pairs.size();
        m_byWidget[w] = m_pairs.size();
        m_pairs.push_back({&c, w, {}});
        Connect(m_pairs.back());
        if (c.TakesFocus())
            tabOrder.emplace_back(c.tabIndex, w);
    });
    // Controls are declared in an order that need not match their tabIndex, so they are sorted
    // before being chained pairwise. Indices 2, 0, 1 give the links 0 to 1 and 1 to 2; with one
    // control or none the loop makes no link.
    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

void Binding::BuildMenus() {
    // The menu that receives the following items. It is null until the first top-level item, so
    // the walk has to deliver a top-level menu before its items.
    QMenu* current = nullptr;
    m_model.Form1.ForEachMenuItem([&](ui::MenuItem& item) {
        QAction* action = nullptr;
        if (item.topLevel) {
            current = m_main->menuBar()->addMenu(Q(item.Caption));
            current->setObjectName(Q(item.name));
            action = current->menuAction();
        } else {
            action = current->addAction(Q(item.Caption));
            // The lambda keeps a reference to the item in the model's own record, not to a copy,
            // so it stays usable as long as the model lives.
            connect(action, &QAction::triggered, this, [this, &item] {
                if (m_applying)
                    return;
                m_model.UserMenu(item);
                AfterEvent();
            });
        }
        action->setObjectName(Q(item.name));
        m_actions[&item] = action;
    });
}

QWidget* Binding::MakeWidget(ui::Control& c, QWidget* parent) {
    QWidget* w = nullptr;
    switch (c.kind) {
    case ui::ControlKind::ListBox: {
        auto* list = new QListWidget(parent);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setUniformItemSizes(true);
        w = list;
        break;
    }
    case ui::ControlKind::TextBox: {
        auto& box = static_cast<ui::TextBox&>(c);
        if (box.multiLine) {
            auto* edit = new QPlainTextEdit(parent);
            edit->setVerticalScrollBarPolicy(box.verticalScrollBar ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAsNeeded);
            // Tab moves on to the next control instead of typing a tab character into the text.
            edit->setTabChangesFocus(true);
            // The help text is for reading; the notes box takes the user's notes.
            edit->setReadOnly(c.owner == ui::WindowId::HelpVeltrum);
            w = edit;
        } else {
            w = new QLineEdit(parent);
        }
        break;
    }
    case ui::ControlKind::Label: {
        auto& l = static_cast<ui::Label&>(c);
        auto* label = new QLabel(parent);
        // A label does not paint its own background by default; without this the BackColor that
        // Apply puts in the palette would not show.
        label->setAutoFillBackground(true);
        // Captions are shown literally, so a caption containing "<b>" is not taken for markup.
        label->setTextFormat(Qt::PlainText);
        if (l.bordered) {
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setLineWidth(1);
        }
        label->setAlignment(l.alignment == ui::Alignment::Centre ? (Qt::AlignHCenter | Qt::AlignTop)
                                                                 : (Qt::AlignLeft | Qt::AlignTop));
        label->setWordWrap(l.wordWrap);
        w = label;
        break;
    }
    case ui::ControlKind::CommandButton:
        w = new QPushButton(parent);
        static_cast<QPushButton*>(w)->setAutoDefault(false);
        break;
    case ui::ControlKind::PictureBox: {
        auto* picture = new QLabel(parent);
        picture->setAutoFillBackground(true);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        w = picture;
        break;
    }
    }
    w->setObjectName(Q(c.name));
    w->setGeometry(Px(c.place.left), Px(c.place.top), Px(c.place.width), Px(c.place.height));
    w->setFocusPolicy(c.TakesFocus() ? Qt::StrongFocus : Qt::NoFocus);
    if (!c.accessibleName.empty())
        w->setAccessibleName(Q(c.accessibleName));
    if (!c.accessibleDescription.empty())
        w->setAccessibleDescription(Q(c.accessibleDescription));
    // The filter sits on the control's own widget, so eventFilter can find the record by an exact
    // match on the watched object.
    w->installEventFilter(this);
    return w;
}

// Connects the signals of the widget's actual type; labels and pictures have none here, and their
// clicks come through eventFilter. The lambdas hold an index rather than a reference to the pair,
// because m_pairs still grows while windows are built and a reference would dangle once the vector
// reallocates.
void Binding::Connect(Pair& pair) {
    ui::Control* c = pair.control;
    const std::size_t index = m_byControl[c];
    if (auto* edit = qobject_cast<QLineEdit*>(pair.widget)) {
        connect(edit, &QLineEdit::textEdited, this, [this, index](const QString& text) {
            if (m_applying)
                return;
            Pair& p = m_pairs[index];
            static_cast<ui::TextBox*>(p.control)->Text = text.toStdString();
            // Recording the text as already applied keeps the next Sync from writing it back,
            // which would move the cursor to the end while the user types. If a handler then
            // changes Text, the two differ and the widget is updated.
            p.applied.text = text.toStdString();
        });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(pair.widget)) {
        // Unlike textEdited, textChanged also fires for setPlainText, so here the m_applying test
        // is what separates the user's edits from those of Apply.
        connect(plain, &QPlainTextEdit::textChanged, this, [this, index, plain] {
            if (m_applying)
                return;
            Pair& p = m_pairs[index];
            const std::string text = FromWidgetText(plain->toPlainText());
            static_cast<ui::TextBox*>(p.control)->Text = text;
            p.applied.text = text;
        });
    } else if (auto* list = qobject_cast<QListWidget*>(pair.widget)) {
        connect(list, &QListWidget::currentRowChanged, this, [this, index](int row) {
            if (m_applying)
                return;
            Pair& p = m_pairs[index];
            auto* l = static_cast<ui::ListBox*>(p.control);
            l->Select(row);
            // The index is read back from the record after Select, so what is remembered is the
            // model's own state. No Sync follows, as no handler has run.
            p.applied.listIndex = l->ListIndex;
        });
        connect(list, &QListWidget::itemDoubleClicked, this, [this, index](QListWidgetItem*) {
            if (m_applying)
                return;
            m_model.UserDblClick(*m_pairs[index].control);
            AfterEvent();
        });
    } else if (auto* button = qobject_cast<QPushButton*>(pair.widget)) {
        connect(button, &QPushButton::clicked, this, [this, index] {
            if (m_applying)
                return;
            m_model.UserClick(*m_pairs[index].control);
            AfterEvent();
        });
    }
}

// Climbs the parents because the focus may be on an inner part of a compound widget, such as a
// list's viewport, which has no entry of its own. Gives null when no ancestor belongs to a
// control.
ui::Control* Binding::ControlOf(const QObject* widget) {
    for (const QObject* o = widget; o; o = o->parent()) {
        if (auto it = m_byWidget.find(o); it != m_byWidget.end())
            return m_pairs[it->second].control;
    }
    return nullptr;
}

QWidget* Binding::WidgetOf(const ui::Control& control) const {
    auto it = m_byControl.find(&control);
    return it == m_byControl.end() ? nullptr : m_pairs[it->second].widget;
}

QWidget* Binding::WindowWidget(ui::WindowId id) const {
    for (const WindowPair& w : m_windows)
        if (w.window->id == id)
            return w.widget;
    return nullptr;
}

QAction* Binding::ActionOf(const ui::MenuItem& item) const {
    auto it = m_actions.find(&item);
    return it == m_actions.end() ? nullptr : it->second;
}

bool Binding::eventFilter(QObject* watched, QEvent* event) {
    if (m_applying)
        return false;
    // Close events are handled before the control lookup, because they concern top-level windows,
    // which m_byWidget does not contain.
    if (event->type() == QEvent::Close) {
        for (WindowPair& w : m_windows) {
            if (w.widget == watched) {
                // Ignoring the event leaves the widget open as far as Qt is concerned. The model
                // closes the window, and Sync hides the widget if the record is then no longer
                // shown.
                event->ignore();
                m_model.UserClose(*w.window);
                AfterEvent();
                return true;
            }
        }
        return false;
    }
    auto it = m_byWidget.find(watched);
    if (it == m_byWidget.end())
        return false;
    ui::Control& c = *m_pairs[it->second].control;

    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1) {
            m_model.UserContextHelp();
            return true;
        }
        if (key->key() == Qt::Key_Escape && c.owner == ui::WindowId::AboutVeltrum &&
            m_model.AboutVeltrum.Ok.cancel) {
            m_model.UserClick(m_model.AboutVeltrum.Ok);
            AfterEvent();
            return true;
        }
        // Zero stands for a key the handlers do not see. Enter from either part of the keyboard
        // becomes 13, and a single printable ASCII character (32 to 126) becomes its code; arrows,
        // Tab, Backspace and control combinations stay 0 and go on to the widget untouched.
        int code = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            code = ui::KeyEnter;
        else if (key->text().size() == 1 && key->text().at(0).unicode() >= 32 &&
                 key->text().at(0).unicode() < 127)
            code = key->text().at(0).unicode();
        if (code == 0)
            return false;
        // The handler may change the code through the reference, so the sent value is kept to tell
        // three outcomes apart. Unchanged, the widget normally handles the key itself; set to 0,
        // the key is swallowed; changed from 97 to 65, a line edit gets "A" in place of the typed
        // "a".
        const int sent = code;
        m_model.UserKeyPress(c, code);
        AfterEvent();
        const bool isList = c.kind == ui::ControlKind::ListBox;
        if (code == sent)
            // A list has run its step for Enter and Space; a text box takes the key as typed.
            return isList && (code == ui::KeyEnter || code == ui::KeySpace);
        if (code != 0)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                edit->insert(QString(QChar(code)));
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* w = static_cast<QWidget*>(watched);
        // The release must fall inside the widget, so dragging off before letting go cancels the
        // click. Buttons are left out because their clicked signal already reports it, and they
        // would otherwise run their handler twice. The event still goes on to the widget.
        if (mouse->button() == Qt::LeftButton && w->rect().contains(mouse->position().toPoint()) &&
            (c.kind == ui::ControlKind::Label || c.kind == ui::ControlKind::PictureBox ||
             c.kind == ui::ControlKind::TextBox)) {
            m_model.UserClick(c);
            AfterEvent();
        }
    }
    return false;
}

void Binding::AfterEvent() {
    Sync();
}

// Brings one widget up to its record, comparing each property with the value last applied. On the
// first call everything is written, whatever the remembered values happen to be.
void Binding::Apply(Pair& pair) {
    ui::Control& c = *pair.control;
    QWidget* w = pair.widget;
    Applied& a = pair.applied;
    const bool first = !a.valid;
    a.valid = true;

    if (first || a.back != c.BackColor || a.fore != c.ForeColor) {
        // Starting from the application's palette rather than the widget's current one lets a
        // colour that returns to the toolkit default really go back to it.
        const QPalette standard = QApplication::palette(w);
        QPalette p = standard;
        switch (c.kind) {
        case ui::ControlKind::Label:
        case ui::ControlKind::PictureBox:
            SetRole(p, QPalette::Window, c.BackColor, standard);
            SetRole(p, QPalette::WindowText, c.ForeColor, standard);
            break;
        case ui::ControlKind::CommandButton:
            SetRole(p, QPalette::Button, c.BackColor, standard);
            SetRole(p, QPalette::ButtonText, c.ForeColor, standard);
            break;
        case ui::ControlKind::ListBox:
        case ui::ControlKind::TextBox:
            SetRole(p, QPalette::Base, c.BackColor, standard);
            SetRole(p, QPalette::Text, c.ForeColor, standard);
            break;
        }
        w->setPalette(p);
        a.back = c.BackColor;
        a.fore = c.ForeColor;
    }
    if (first || !(a.font == c.font)) {
        w->setFont(ToQFont(c.font));
        a.font = c.font;
    }
    if (first || a.enabled != c.Enabled) {
        w->setEnabled(c.Enabled);
        a.enabled = c.Enabled;
    }
    if (first || a.visible != c.Visible) {
        w->setVisible(c.Visible);
        a.visible = c.Visible;
    }

    switch (c.kind) {
    case ui::ControlKind::Label: {
        const std::string& caption = static_cast<ui::Label&>(c).Caption;
        if (first || a.text != caption) {
            static_cast<QLabel*>(w)->setText(Q(caption));
            a.text = caption;
        }
        break;
    }
    case ui::ControlKind::CommandButton: {
        const std::string& caption = static_cast<ui::CommandButton&>(c).Caption;
        if (first || a.text != caption) {
            static_cast<QPushButton*>(w)->setText(Q(caption));
            w->setAccessibleName(Q(caption));
            a.text = caption;
        }
        break;
    }
    case ui::ControlKind::TextBox: {
        const std::string& text = static_cast<ui::TextBox&>(c).Text;
        if (first || a.text != text) {
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                edit->setText(Q(text));
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
                plain->setPlainText(ToWidgetText(text));
            a.text = text;
        }
        break;
    }
    case ui::ControlKind::ListBox: {
        auto& l = static_cast<ui::ListBox&>(c);
        auto* list = static_cast<QListWidget*>(w);
        if (first || a.items != l.items) {
            list->clear();
            for (const std::string& item : l.items)
                list->addItem(Q(item));
            a.items = l.items;
            // Clearing the list loses the widget's selection, so the remembered index is set to a
            // value that is neither a row nor the -1 for no selection. The next test then restores
            // the selection even if ListIndex did not change.
            a.listIndex = -2;
        }
        if (a.listIndex != l.ListIndex) {
            if (l.HasSelection()) {
                list->setCurrentRow(l.ListIndex);
            } else {
                list->setCurrentRow(-1);
                list->clearSelection();
            }
            a.listIndex = l.ListIndex;
        }
        break;
    }
    case ui::ControlKind::PictureBox: {
        // Pictures are compared by address, so a new image shows up only as a different object. A
        // null picture, or one that is not a QtImage, clears the label.
        const ui::Image* picture = static_cast<ui::PictureBox&>(c).Picture.get();
        if (first || a.picture != picture) {
            auto* label = static_cast<QLabel*>(w);
            if (const auto* image = dynamic_cast<const QtImage*>(picture))
                label->setPixmap(image->Pixmap());
            else
                label->clear();
            a.picture = picture;
        }
        break;
    }
    }
}

void Binding::ApplyWindow(WindowPair& pair) {
    ui::Window& w = *pair.window;
    // The title test relies on the height still being negative on the first call, so it has to
    // come before the block that stores the height.
    if (pair.caption != w.Caption || pair.height < 0) {
        pair.widget->setWindowTitle(Q(w.Caption));
        pair.caption = w.Caption;
    }
    // The height alone triggers resizing, and the width is applied along with it. In the main
    // window the client area gets its fixed size first, then the frame is made taller by the menu
    // bar, which lies outside the client area.
    if (pair.height != w.Height) {
        const bool main = w.id == ui::WindowId::Form1;
        const int width = Px(w.width - 60);
        const int clientHeight = Px(w.Height - (main ? MainWindowFrameTwips : DialogFrameTwips));
        if (main) {
            pair.client->setFixedSize(width, clientHeight);
            m_main->setFixedSize(width, clientHeight + m_main->menuBar()->sizeHint().height());
        } else {
            pair.widget->setFixedSize(width, clientHeight);
        }
        pair.height = w.Height;
    }
    if (pair.enabled != w.Enabled) {
        pair.widget->setEnabled(w.Enabled);
        pair.enabled = w.Enabled;
    }
    // Showing comes last, so a window appears with its title and size already in place.
    if (pair.shown != w.shown) {
        pair.widget->setVisible(w.shown);
        pair.shown = w.shown;
    }
}

void Binding::ApplyFocus() {
    const ui::WindowId active = m_model.ActiveWindow();
    ui::Control* focus = m_model.Focused();
    // The window is raised only when the active one changes; doing it on each Sync would keep
    // pulling it in front of a help window the user is reading.
    if (active != m_lastActive) {
        if (QWidget* top = WindowWidget(active); top && top->isVisible()) {
            top->raise();
            top->activateWindow();
        }
        m_lastActive = active;
    }
    if (focus && focus != m_lastFocus) {
        if (QWidget* w = WidgetOf(*focus); w && w->isEnabled())
            w->setFocus(Qt::OtherFocusReason);
    }
    // Stored even when null, so a control that loses the focus and later regains it counts as a
    // change and gets setFocus again.
    m_lastFocus = focus;
}

// Controls and windows are brought up to date before the focus, since Qt does not give the
// keyboard to a widget that is still disabled or hidden. Signals raised by these writes find
// m_applying set and return, so Sync is not entered again from them.
void Binding::Sync() {
    m_applying = true;
    for (Pair& p : m_pairs)
        Apply(p);
    m_model.Form1.ForEachMenuItem([this](ui::MenuItem& item) {
        QAction* a = m_actions[&item];
        a->setText(Q(item.Caption));
        a->setEnabled(item.Enabled);
        a->setVisible(item.Visible);
    });
    for (WindowPair& w : m_windows)
        ApplyWindow(w);
    ApplyFocus();
    m_applying = false;
    // Checked after everything has been applied, so the windows the model has closed are already
    // hidden when the event loop is told to stop.
    if (m_model.Ended())
        QCoreApplication::quit();
}

} // namespace toolkit
