#include "desktop/Binding.h"

#include "data/DisplayText.h"
#include "desktop/QtPlatform.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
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

#include <algorithm>
#include <utility>

namespace desktop {

namespace {

// How long the platform may take to deliver an activation the binding asked for.
constexpr qint64 ActivationMs = 500;

int Px(int twips) {
    return twips / TwipsPerPixel;
}

// Every text goes to a widget bounded and breakable, whatever the files held.
QString Q(const std::string& s) {
    return QString::fromStdString(data::DisplayText(s));
}

// Qt's text widgets use bare line feeds; the model keeps CR LF.
QString ToWidgetText(const std::string& s) {
    QString t = Q(s);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}
std::string FromWidgetText(QString t) {
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return t.toStdString();
}

QColor ToQColor(ui::Colour c) {
    return QColor(ui::RedOf(c), ui::GreenOf(c), ui::BlueOf(c));
}

// The toolkit's default leaves the role as the style has it. A closed field keeps its colours
// in the disabled group too, so a message stays readable on grey.
void SetRole(QPalette& p, QPalette::ColorRole role, ui::Colour c, bool alsoDisabled) {
    if (ui::IsToolkitDefault(c))
        return;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        if (group != QPalette::Disabled || alsoDisabled)
            p.setColor(group, role, ToQColor(c));
}

QFont ToQFont(const ui::Font& f) {
    QFont font(Q(f.name));
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

Qt::WindowFlags FixedBorderFlags(const ui::Window& w) {
    Qt::WindowFlags flags =
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    flags |= (w.border == ui::BorderStyle::FixedDialog) ? Qt::Dialog : Qt::Window;
    if (w.minimiseButton)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

// The character code a key press gives the model: Enter, or a printable ASCII character typed
// without Ctrl, Alt or Meta; 0 for any other key.
int KeyCode(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        return ui::KeyEnter;
    const QString text = key.text();
    if (text.size() == 1 && text.at(0).unicode() >= 32 && text.at(0).unicode() < 127)
        return text.at(0).unicode();
    return 0;
}

bool TakesClicks(ui::ControlKind kind) {
    return kind == ui::ControlKind::Label || kind == ui::ControlKind::PictureBox ||
           kind == ui::ControlKind::TextBox;
}

// The help window and the About box are plain top-level widgets, which assistive tools would
// otherwise see as anonymous fillers: they are windows.
QAccessibleInterface* TopLevelAsWindow(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

} // namespace

void SubstituteDesignFonts() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

Binding::Binding(ui::WindowModel& model) : m_model(model) {
    SubstituteDesignFonts();
    // Widgets start in the design's own font, so the first sync does not load a second font
    // and lay every text out again.
    QApplication::setFont(ToQFont(ui::Font{}));
    QApplication::setQuitOnLastWindowClosed(false);
    static const bool windowsNamed = (QAccessible::installFactory(TopLevelAsWindow), true);
    (void)windowsNamed;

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

    Sync();
}

Binding::~Binding() {
    // Widgets going away move the focus; none of that is the user's doing.
    m_applying = true;
    delete m_main;
}

template <class W> void Binding::BuildWindow(W& window, QWidget* top, QWidget* client) {
    top->setObjectName(Q(window.name));
    top->move(Px(window.left), Px(window.top));
    top->installEventFilter(this);
    WindowPair& pair = m_windows.emplace_back();
    pair.window = &window;
    pair.widget = top;
    pair.client = client;
    std::vector<std::pair<int, QWidget*>> tabOrder;
    window.ForEachControl([&](ui::Control& c) {
        QWidget* w = MakeWidget(c, client);
        const std::size_t index = m_pairs.size();
        m_byControl[&c] = index;
        m_byWidget[w] = index;
        m_pairs.push_back({&c, w, {}});
        Connect(index);
        if (c.TakesFocus())
            tabOrder.emplace_back(c.tabIndex, w);
        if (c.kind == ui::ControlKind::CommandButton && static_cast<ui::CommandButton&>(c).cancel)
            pair.cancel = &static_cast<ui::CommandButton&>(c);
    });
    std::sort(tabOrder.begin(), tabOrder.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

void Binding::BuildMenus() {
    QMenu* current = nullptr;
    m_model.Form1.ForEachMenuItem([&](ui::MenuItem& item) {
        QAction* action = nullptr;
        if (item.topLevel) {
            current = m_main->menuBar()->addMenu(Q(item.Caption));
            current->setObjectName(Q(item.name));
            action = current->menuAction();
        } else {
            action = current->addAction(Q(item.Caption));
            connect(action, &QAction::triggered, this, [this, &item] {
                if (m_applying)
                    return;
                m_model.UserMenu(item);
                Sync();
            });
        }
        action->setObjectName(Q(item.name));
        m_actions[&item] = action;
        m_appliedMenus[&item] = {item.Caption, true, true};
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
        label->setAutoFillBackground(true);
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
    case ui::ControlKind::CommandButton: {
        auto* button = new QPushButton(parent);
        // Enter presses the button that has the focus, as Space does.
        button->setAutoDefault(true);
        w = button;
        break;
    }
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
    w->installEventFilter(this);
    // Lists and multi-line boxes get their mouse events on the viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        area->viewport()->installEventFilter(this);
    return w;
}

void Binding::Connect(std::size_t index) {
    QWidget* widget = m_pairs[index].widget;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        connect(edit, &QLineEdit::textEdited, this, [this, index](const QString& text) {
            if (m_applying)
                return;
            Pair& p = m_pairs[index];
            p.applied.text = text.toStdString();
            static_cast<ui::TextBox*>(p.control)->Text = p.applied.text;
        });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        connect(plain, &QPlainTextEdit::textChanged, this, [this, index, plain] {
            if (m_applying)
                return;
            Pair& p = m_pairs[index];
            p.applied.text = FromWidgetText(plain->toPlainText());
            static_cast<ui::TextBox*>(p.control)->Text = p.applied.text;
        });
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        connect(list, &QListWidget::currentRowChanged, this, [this, index](int row) {
            if (m_applying)
                return;
            Pair& p = m_pairs[index];
            auto* l = static_cast<ui::ListBox*>(p.control);
            l->Select(row);
            p.applied.listIndex = l->ListIndex;
        });
        connect(list, &QListWidget::itemDoubleClicked, this, [this, index](QListWidgetItem*) {
            if (m_applying)
                return;
            m_model.UserDblClick(*m_pairs[index].control);
            Sync();
        });
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        connect(button, &QPushButton::clicked, this, [this, index] {
            if (m_applying)
                return;
            m_model.UserClick(*m_pairs[index].control);
            Sync();
        });
    }
}

Binding::Pair* Binding::PairOf(const QObject* widget) {
    // A viewport stands for its list or text box.
    for (const QObject* o = widget;
         o && !(o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()); o = o->parent()) {
        if (auto it = m_byWidget.find(o); it != m_byWidget.end())
            return &m_pairs[it->second];
    }
    return nullptr;
}

Binding::WindowPair& Binding::WindowPairOf(ui::WindowId id) {
    return *std::find_if(m_windows.begin(), m_windows.end(),
                         [id](const WindowPair& w) { return w.window->id == id; });
}

Binding::WindowPair* Binding::WindowPairOf(const QObject* widget) {
    for (WindowPair& w : m_windows)
        if (w.widget == widget)
            return &w;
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
    if (WindowPair* w = WindowPairOf(watched)) {
        if (event->type() == QEvent::Close) {
            event->ignore();
            m_model.UserClose(*w->window);
            Sync();
            return true;
        }
        if (event->type() == QEvent::KeyPress)
            return KeyPress(watched, nullptr, w->window->id, *static_cast<QKeyEvent*>(event));
        return false;
    }
    Pair* p = PairOf(watched);
    if (!p)
        return false;
    ui::Control& c = *p->control;
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == p->widget)
            FocusIn(c, static_cast<QFocusEvent*>(event)->reason());
        return false;
    case QEvent::KeyPress:
        return KeyPress(watched, &c, c.owner, *static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonDblClick:
        p->inDoubleClick = true;
        return false;
    case QEvent::MouseButtonRelease: {
        const bool endsDoubleClick = std::exchange(p->inDoubleClick, false);
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* w = static_cast<QWidget*>(watched);
        if (!endsDoubleClick && TakesClicks(c.kind) && mouse->button() == Qt::LeftButton &&
            w->rect().contains(mouse->position().toPoint())) {
            m_model.UserClick(c);
            Sync();
        }
        return false;
    }
    default:
        return false;
    }
}

void Binding::ExpectActive(ui::WindowId id) {
    m_expectedActive = id;
    m_expectedSince.start();
}

void Binding::Activate(ui::WindowId id) {
    QWidget* top = WindowWidget(id);
    if (!top->isVisible() || QApplication::activeWindow() == top)
        return;
    ExpectActive(id);
    top->raise();
    top->activateWindow();
}

// Activations arrive late, and the offscreen platform and some compositors activate every window
// shown, even one shown without activation. A focus-in that an activation brings into another
// window than the expected one, while that one is on its way, is stale: the model does not
// follow it, and the expected window is asked for again.
void Binding::FocusIn(ui::Control& control, Qt::FocusReason reason) {
    if (m_expectedSince.isValid()) {
        const bool byActivation =
            reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        if (control.owner == m_expectedActive || m_expectedSince.elapsed() >= ActivationMs) {
            m_expectedSince.invalidate();
        } else if (byActivation) {
            Activate(m_expectedActive);
            return;
        }
    }
    m_model.UserFocus(control);
    Sync();
}

bool Binding::KeyPress(QObject* watched, ui::Control* control, ui::WindowId owner, QKeyEvent& key) {
    if (key.key() == Qt::Key_F1) {
        m_model.UserContextHelp();
        Sync();
        return true;
    }
    if (key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier) {
        ui::CommandButton* cancel = WindowPairOf(owner).cancel;
        if (!cancel)
            return false;
        m_model.UserClick(*cancel);
        Sync();
        return true;
    }
    int code = control ? KeyCode(key) : 0;
    if (code == 0)
        return false;
    const int sent = code;
    m_model.UserKeyPress(*control, code);
    Sync();
    if (code == sent)
        // A list has run its step for Enter and Space; other keys go on as typed.
        return control->kind == ui::ControlKind::ListBox &&
               (code == ui::KeyEnter || code == ui::KeySpace);
    // The handler replaced the key: a text box receives the replacement, 0 swallows it.
    if (code != 0) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            edit->insert(QString(QChar(code)));
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(watched))
            plain->insertPlainText(code == ui::KeyEnter ? QStringLiteral("\n")
                                                        : QString(QChar(code)));
    }
    return true;
}

void Binding::Apply(Pair& pair) {
    ui::Control& c = *pair.control;
    QWidget* w = pair.widget;
    Applied& a = pair.applied;
    const bool first = !a.valid;
    a.valid = true;

    if (first || a.back != c.BackColor || a.fore != c.ForeColor) {
        QPalette p = QApplication::palette(w);
        switch (c.kind) {
        case ui::ControlKind::Label:
        case ui::ControlKind::PictureBox:
            SetRole(p, QPalette::Window, c.BackColor, true);
            SetRole(p, QPalette::WindowText, c.ForeColor, true);
            break;
        case ui::ControlKind::CommandButton:
            // A closed button looks closed.
            SetRole(p, QPalette::Button, c.BackColor, false);
            SetRole(p, QPalette::ButtonText, c.ForeColor, false);
            break;
        case ui::ControlKind::ListBox:
        case ui::ControlKind::TextBox:
            SetRole(p, QPalette::Base, c.BackColor, true);
            SetRole(p, QPalette::Text, c.ForeColor, true);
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
    if (pair.caption != w.Caption || pair.height < 0) {
        pair.widget->setWindowTitle(Q(w.Caption));
        pair.caption = w.Caption;
    }
    if (pair.height != w.Height) {
        const bool main = w.id == ui::WindowId::Form1;
        const int width = Px(w.width - BorderTwips);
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
    if (pair.shown != w.shown) {
        if (w.shown && m_model.ActiveWindow() != w.id)
            ExpectActive(m_model.ActiveWindow());
        pair.widget->setVisible(w.shown);
        pair.shown = w.shown;
    }
}

void Binding::ApplyFocus() {
    const ui::WindowId active = m_model.ActiveWindow();
    if (active != m_lastActive) {
        m_lastActive = active;
        Activate(active);
    }
    QWidget* top = WindowWidget(active);
    // Compared with the window's own focus child, which Qt also moves when a widget closes.
    if (ui::Control* focus = m_model.Focused())
        if (QWidget* w = WidgetOf(*focus); w->isEnabled() && top->focusWidget() != w)
            w->setFocus(Qt::OtherFocusReason);
}

void Binding::Sync() {
    m_applying = true;
    for (Pair& p : m_pairs)
        Apply(p);
    m_model.Form1.ForEachMenuItem([this](ui::MenuItem& item) {
        AppliedMenu& a = m_appliedMenus[&item];
        QAction* action = m_actions[&item];
        if (a.caption != item.Caption)
            action->setText(Q(a.caption = item.Caption));
        if (a.enabled != item.Enabled)
            action->setEnabled(a.enabled = item.Enabled);
        if (a.visible != item.Visible)
            action->setVisible(a.visible = item.Visible);
    });
    for (WindowPair& w : m_windows)
        ApplyWindow(w);
    ApplyFocus();
    m_applying = false;
    if (m_model.Ended())
        QCoreApplication::quit();
}

} // namespace desktop
