// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <optional>
#include <type_traits>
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

// The help window and the About box are plain top-level widgets, which assistive tools would
// otherwise see as anonymous fillers: they are windows.
QAccessibleInterface* TopLevelAsWindow(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

// Keeps what was last shown of a property, so that a sync touches only what changed: true when
// the model's value differs from what is shown, or nothing is shown yet.
template <class T> bool Changed(std::optional<T>& shown, const T& now) {
    if (shown && *shown == now)
        return false;
    shown = now;
    return true;
}

// The palette roles a control's two colours go to; a closed field keeps its colours in the
// disabled group too, so a message stays readable on grey.
struct Roles {
    QPalette::ColorRole back;
    QPalette::ColorRole fore;
    bool keptWhenClosed;
};

// The width a label has for its caption in the given font: its box within the window's client
// area, less its frame and the indent Qt gives the text of a framed label.
qreal CaptionRoom(const QLabel& label, int clientWidth, const QFont& font) {
    // The window's edge cuts a box that reaches past it.
    const QRect box = label.geometry();
    const int visible = std::min(box.right() + 1, clientWidth) - box.left();
    qreal room = visible - 2 * label.frameWidth();
    // A framed label indents its text from the edge it is aligned to by half an 'x'.
    if (label.frameWidth() > 0 && label.indent() < 0 && (label.alignment() & Qt::AlignLeft))
        room -= QFontMetrics(font, &label).horizontalAdvance(QLatin1Char('x')) / 2;
    return room;
}

// The narrowest a caption is drawn, as a percentage of the face's width.
constexpr int MinimumStretch = 60;

// The style of the desktop with one difference: the menu bar's overflow button, which the two
// menus never need, has no icon, so building the menu bar reads no image file and so loads
// none of Qt's image-format plugins before the window is shown.
class DesignStyle : public QProxyStyle {
public:
    explicit DesignStyle(const QString& key) : QProxyStyle(key) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (icon == SP_ToolBarHorizontalExtensionButton ||
            icon == SP_ToolBarVerticalExtensionButton)
            return {};
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

QPoint PlaceOnScreen(const QRect& design, const QRect& mainWindow, const QRect& available) {
    // The gap the design leaves between the main window and the help window.
    constexpr int Gap = 8;
    const auto within = [&available](QPoint at, QSize size) {
        const int x = std::clamp(at.x(), available.left(),
                                 std::max(available.left(), available.right() + 1 - size.width()));
        const int y = std::clamp(at.y(), available.top(),
                                 std::max(available.top(), available.bottom() + 1 - size.height()));
        return QPoint(x, y);
    };
    if (available.contains(design))
        return design.topLeft();
    if (!mainWindow.isNull()) {
        const int y = within(design.topLeft(), design.size()).y();
        for (const int x : {mainWindow.right() + 1 + Gap, mainWindow.left() - Gap - design.width()})
            if (const QRect beside({x, y}, design.size()); available.contains(beside))
                return beside.topLeft();
    }
    return within(design.topLeft(), design.size());
}

// What every control shows: place, name, focus, colours, font, enabled and visible. The kinds
// of control below add their own texts, items and pictures.
class Binding::Mirror {
public:
    Mirror(Binding& binding, ui::Control& control, Roles roles)
        : m_binding(binding), m_control(control), m_roles(roles) {}
    virtual ~Mirror() = default;
    Mirror(const Mirror&) = delete;
    Mirror& operator=(const Mirror&) = delete;

    ui::Control& Control() const { return m_control; }
    QWidget* Widget() const { return m_widget; }

    void Apply() {
        ui::Control& c = m_control;
        if (Changed(m_colours, std::pair{c.BackColor, c.ForeColor})) {
            QPalette p = QApplication::palette(m_widget);
            SetRole(p, m_roles.back, c.BackColor, m_roles.keptWhenClosed);
            SetRole(p, m_roles.fore, c.ForeColor, m_roles.keptWhenClosed);
            // A widget already in the wanted colours or font is left alone: setting them
            // again would resolve and lay out the widget and its children once more.
            if (p != m_widget->palette())
                m_widget->setPalette(p);
        }
        if (Changed(m_font, c.font))
            if (const QFont font = FontFor(c.font); font != m_widget->font())
                m_widget->setFont(font);
        if (Changed(m_enabled, c.Enabled))
            m_widget->setEnabled(c.Enabled);
        if (Changed(m_visible, c.Visible))
            m_widget->setVisible(c.Visible);
        ApplyOwn();
    }

    // A click released on the widget is the control's Click.
    virtual bool TakesClicks() const { return false; }
    // After the model's KeyPress, which left the key as typed: whether the control has used it.
    virtual bool UsedKey(int) const { return false; }
    // The model's KeyPress replaced the key: the control receives the replacement.
    virtual void Receive(int) {}

    // The release that ends a double-click is not a click.
    bool inDoubleClick = false;

protected:
    // The face the widget shows the control's font in.
    virtual QFont FontFor(const ui::Font& font) const { return ToQFont(font); }
    // Gives the widget made for the control its place, name and focus, and its events to the
    // binding.
    void Attach(QWidget* widget) {
        m_widget = widget;
        const ui::Place& p = m_control.place;
        widget->setObjectName(Q(m_control.name));
        widget->setGeometry(Px(p.left), Px(p.top), Px(p.width), Px(p.height));
        widget->setFocusPolicy(m_control.TakesFocus() ? Qt::StrongFocus : Qt::NoFocus);
        if (!m_control.accessibleName.empty())
            widget->setAccessibleName(Q(m_control.accessibleName));
        if (!m_control.accessibleDescription.empty())
            widget->setAccessibleDescription(Q(m_control.accessibleDescription));
        widget->installEventFilter(&m_binding);
        // Lists and multi-line boxes get their mouse events on the viewport.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            area->viewport()->installEventFilter(&m_binding);
    }
    virtual void ApplyOwn() = 0;
    // The binding is writing to the widgets: the signals this causes are not the user's.
    bool Applying() const { return m_binding.m_applying; }
    const ui::Window& Owner() const { return m_binding.m_model.WindowOf(m_control.owner); }
    template <class F> void User(F&& event) { m_binding.User(std::forward<F>(event)); }

private:
    Binding& m_binding;
    ui::Control& m_control;
    QWidget* m_widget = nullptr;
    Roles m_roles;
    std::optional<std::pair<ui::Colour, ui::Colour>> m_colours;
    std::optional<ui::Font> m_font;
    std::optional<bool> m_enabled;
    std::optional<bool> m_visible;
};

// A text box: a line edit, or a plain text edit when multi-line. Its text flows both ways:
// whatever puts text into the widget (typing, paste, undo, an input method, an assistive tool)
// puts it into the model.
template <> class Binding::MirrorOf<ui::TextBox> final : public Binding::Mirror {
public:
    MirrorOf(Binding& binding, ui::TextBox& box, QWidget* parent)
        : Mirror(binding, box, {QPalette::Base, QPalette::Text, true}), m_box(box) {
        if (box.multiLine) {
            Attach(m_lines = MakeLines(box, parent));
            connect(m_lines, &QPlainTextEdit::textChanged, &binding,
                    [this] { FromUser(FromWidgetText(m_lines->toPlainText())); });
        } else {
            Attach(m_line = new QLineEdit(parent));
            connect(m_line, &QLineEdit::textChanged, &binding,
                    [this](const QString& text) { FromUser(text.toStdString()); });
        }
    }
    bool TakesClicks() const override { return true; }
    void Receive(int code) override {
        if (m_line)
            m_line->insert(QString(QChar(code)));
        else
            m_lines->insertPlainText(code == ui::KeyEnter ? QStringLiteral("\n")
                                                          : QString(QChar(code)));
    }

private:
    ui::TextBox& m_box;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    std::optional<std::string> m_text;

    static QPlainTextEdit* MakeLines(const ui::TextBox& box, QWidget* parent) {
        auto* lines = new QPlainTextEdit(parent);
        lines->setVerticalScrollBarPolicy(box.verticalScrollBar ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAsNeeded);
        lines->setTabChangesFocus(true);
        // The help text is for reading; the notes box takes the user's notes.
        lines->setReadOnly(box.owner == ui::WindowId::HelpVeltrum);
        return lines;
    }
    void FromUser(std::string text) {
        if (Applying())
            return;
        m_box.Text = text;
        m_text = std::move(text);
    }
    void ApplyOwn() override {
        if (!Changed(m_text, m_box.Text))
            return;
        if (m_line)
            m_line->setText(Q(m_box.Text));
        else
            m_lines->setPlainText(ToWidgetText(m_box.Text));
    }
};

// A label shows its caption in the colours of a window's text. The substitute face is wider
// than the design's, so a caption that would not fit its design box is drawn narrower.
template <> class Binding::MirrorOf<ui::Label> final : public Binding::Mirror {
public:
    MirrorOf(Binding& binding, ui::Label& label, QWidget* parent)
        : Mirror(binding, label, {QPalette::Window, QPalette::WindowText, true}), m_label(label),
          m_widget(new QLabel(parent)) {
        Attach(m_widget);
        m_widget->setAutoFillBackground(true);
        m_widget->setTextFormat(Qt::PlainText);
        if (label.bordered) {
            m_widget->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            m_widget->setLineWidth(1);
        }
        m_widget->setAlignment(
            Qt::AlignTop |
            (label.alignment == ui::Alignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft));
        m_widget->setWordWrap(label.wordWrap);
    }
    bool TakesClicks() const override { return true; }

private:
    ui::Label& m_label;
    QLabel* m_widget;
    std::optional<std::string> m_caption;

    QFont FontFor(const ui::Font& f) const override {
        QFont font = ToQFont(f);
        if (m_label.wordWrap)
            return font;
        const qreal width = QFontMetricsF(font, m_widget).horizontalAdvance(Q(m_label.Caption));
        const qreal room = CaptionRoom(*m_widget, Px(Owner().width - BorderTwips), font);
        // In steps, so that the few narrowed captions share their faces.
        if (width > room && room > 0)
            font.setStretch(std::max(MinimumStretch, static_cast<int>(100 * room / width) / 5 * 5));
        return font;
    }
    void ApplyOwn() override {
        if (!Changed(m_caption, m_label.Caption))
            return;
        m_widget->setText(Q(m_label.Caption));
        if (const QFont font = FontFor(m_label.font); font != m_widget->font())
            m_widget->setFont(font);
    }
};

// A list shows its items and its selection; the user's selection flows back. Enter and Space
// choose the selected item, so the list keeps them once the model has run its step.
template <> class Binding::MirrorOf<ui::ListBox> final : public Binding::Mirror {
public:
    MirrorOf(Binding& binding, ui::ListBox& list, QWidget* parent)
        : Mirror(binding, list, {QPalette::Base, QPalette::Text, true}), m_list(list),
          m_widget(new QListWidget(parent)) {
        Attach(m_widget);
        m_widget->setSelectionMode(QAbstractItemView::SingleSelection);
        m_widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_widget->setUniformItemSizes(true);
        connect(m_widget, &QListWidget::currentRowChanged, &binding, [this](int row) {
            if (Applying())
                return;
            m_list.Select(row);
            m_index = m_list.ListIndex;
        });
        connect(m_widget, &QListWidget::itemDoubleClicked, &binding,
                [this] { User([this](ui::WindowModel& m) { m.UserDblClick(m_list); }); });
    }
    bool UsedKey(int code) const override { return code == ui::KeyEnter || code == ui::KeySpace; }

private:
    ui::ListBox& m_list;
    QListWidget* m_widget;
    std::optional<std::vector<std::string>> m_items;
    std::optional<std::int16_t> m_index;

    void ApplyOwn() override {
        if (Changed(m_items, m_list.items)) {
            m_widget->clear();
            for (const std::string& item : m_list.items)
                m_widget->addItem(Q(item));
            m_index.reset();
        }
        if (!Changed(m_index, m_list.ListIndex))
            return;
        if (m_list.HasSelection()) {
            m_widget->setCurrentRow(m_list.ListIndex);
        } else {
            m_widget->setCurrentRow(-1);
            m_widget->clearSelection();
        }
    }
};

// A button shows its caption, which is also its name to assistive tools; a closed button looks
// closed. Enter presses the button that has the focus, as Space does.
template <> class Binding::MirrorOf<ui::CommandButton> final : public Binding::Mirror {
public:
    MirrorOf(Binding& binding, ui::CommandButton& button, QWidget* parent)
        : Mirror(binding, button, {QPalette::Button, QPalette::ButtonText, false}),
          m_button(button), m_widget(new QPushButton(parent)) {
        Attach(m_widget);
        m_widget->setAutoDefault(true);
        connect(m_widget, &QPushButton::clicked, &binding,
                [this] { User([this](ui::WindowModel& m) { m.UserClick(m_button); }); });
    }

private:
    ui::CommandButton& m_button;
    QPushButton* m_widget;
    std::optional<std::string> m_caption;

    void ApplyOwn() override {
        if (!Changed(m_caption, m_button.Caption))
            return;
        m_widget->setText(Q(m_button.Caption));
        m_widget->setAccessibleName(Q(m_button.Caption));
    }
};

// A picture box shows the picture that Qt's image reader loaded, or nothing.
template <> class Binding::MirrorOf<ui::PictureBox> final : public Binding::Mirror {
public:
    MirrorOf(Binding& binding, ui::PictureBox& picture, QWidget* parent)
        : Mirror(binding, picture, {QPalette::Window, QPalette::WindowText, true}),
          m_picture(picture), m_widget(new QLabel(parent)) {
        Attach(m_widget);
        m_widget->setAutoFillBackground(true);
        m_widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_widget->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    bool TakesClicks() const override { return true; }

private:
    ui::PictureBox& m_picture;
    QLabel* m_widget;
    std::optional<const ui::Image*> m_shown;

    void ApplyOwn() override {
        const ui::Image* picture = m_picture.Picture.get();
        if (!Changed(m_shown, picture))
            return;
        if (const auto* image = dynamic_cast<const QtImage*>(picture))
            m_widget->setPixmap(image->Pixmap());
        else
            m_widget->clear();
    }
};

void SubstituteDesignFonts() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

Binding::Binding(ui::WindowModel& model) : m_model(model) {
    SubstituteDesignFonts();
    // Widgets start in the design's own font, so the first sync does not load a second font
    // and lay every text out again.
    QApplication::setFont(ToQFont(ui::Font{}));
    if (!dynamic_cast<DesignStyle*>(QApplication::style()))
        QApplication::setStyle(new DesignStyle(QApplication::style()->name()));
    // The design fixes its own colours, and its black captions lie on the toolkit's own window
    // colour: a dark desktop palette would hide them. The style's own light palette keeps the
    // design's look on any desktop.
    QApplication::setPalette(QApplication::style()->standardPalette());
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

    // The About box is built when it is first shown or asked for.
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
    window.ForEachControl([&]<class C>(C& c) {
        auto& mirror = m_mirrors.emplace_back(std::make_unique<MirrorOf<C>>(*this, c, client));
        m_byControl[&c] = mirror.get();
        m_byWidget[mirror->Widget()] = mirror.get();
        if (c.TakesFocus())
            tabOrder.emplace_back(c.tabIndex, mirror->Widget());
        if constexpr (std::is_same_v<C, ui::CommandButton>)
            if (c.cancel)
                pair.cancel = &c;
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
            connect(action, &QAction::triggered, this,
                    [this, &item] { User([&item](ui::WindowModel& m) { m.UserMenu(item); }); });
        }
        action->setObjectName(Q(item.name));
        m_actions[&item] = action;
        m_appliedMenus[&item] = {item.Caption, true, true};
    });
}

template <class F> void Binding::User(F&& event) {
    if (m_applying)
        return;
    event(m_model);
    Sync();
}

Binding::Mirror* Binding::Find(const QObject* widget) {
    // A viewport stands for its list or text box.
    for (const QObject* o = widget;
         o && !(o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()); o = o->parent()) {
        if (auto it = m_byWidget.find(o); it != m_byWidget.end())
            return it->second;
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

void Binding::BuildAboutBox() {
    if (m_aboutBuilt)
        return;
    m_aboutBuilt = true;
    const bool applying = std::exchange(m_applying, true);
    const std::size_t first = m_mirrors.size();
    auto* about = new QWidget(m_main, FixedBorderFlags(m_model.AboutVeltrum));
    BuildWindow(m_model.AboutVeltrum, about, about);
    // Shown, it is applied by the sync that shows it, in turn with the other windows.
    if (!m_model.AboutVeltrum.shown) {
        for (std::size_t i = first; i < m_mirrors.size(); ++i)
            m_mirrors[i]->Apply();
        ApplyWindow(m_windows.back());
    }
    m_applying = applying;
}

QWidget* Binding::WidgetOf(const ui::Control& control) {
    if (control.owner == ui::WindowId::AboutVeltrum)
        BuildAboutBox();
    auto it = m_byControl.find(&control);
    return it == m_byControl.end() ? nullptr : it->second->Widget();
}

QWidget* Binding::WindowWidget(ui::WindowId id) {
    if (id == ui::WindowId::AboutVeltrum)
        BuildAboutBox();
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
            return KeyPress(nullptr, w->window->id, *static_cast<QKeyEvent*>(event));
        return false;
    }
    Mirror* m = Find(watched);
    if (!m)
        return false;
    ui::Control& c = m->Control();
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == m->Widget())
            FocusIn(c, static_cast<QFocusEvent*>(event)->reason());
        return false;
    case QEvent::KeyPress:
        return KeyPress(m, c.owner, *static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonDblClick:
        m->inDoubleClick = true;
        return false;
    case QEvent::MouseButtonRelease: {
        const bool endsDoubleClick = std::exchange(m->inDoubleClick, false);
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* w = static_cast<QWidget*>(watched);
        if (!endsDoubleClick && m->TakesClicks() && mouse->button() == Qt::LeftButton &&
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

bool Binding::KeyPress(Mirror* mirror, ui::WindowId owner, QKeyEvent& key) {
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
    int code = mirror ? KeyCode(key) : 0;
    if (code == 0)
        return false;
    const int sent = code;
    m_model.UserKeyPress(mirror->Control(), code);
    Sync();
    if (code == sent)
        return mirror->UsedKey(code);
    // The handler replaced the key: the control receives the replacement, 0 swallows it.
    if (code != 0)
        mirror->Receive(code);
    return true;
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
        if (w.shown && !std::exchange(pair.placed, true))
            Place(pair);
        if (w.shown && m_model.ActiveWindow() != w.id)
            ExpectActive(m_model.ActiveWindow());
        pair.widget->setVisible(w.shown);
        pair.shown = w.shown;
    }
}

// The first show puts a window where the screen has room for it; later shows leave it where the
// user left it.
void Binding::Place(WindowPair& pair) {
    QWidget* top = pair.widget;
    const ui::Window& w = *pair.window;
    const QRect design(QPoint(Px(w.left), Px(w.top)), top->frameSize());
    const bool main = top == m_main;
    const QRect beside = main ? QRect() : m_main->frameGeometry();
    const QScreen* screen = (main ? top : m_main)->screen();
    if (!screen)
        return;
    top->move(PlaceOnScreen(design, beside, screen->availableGeometry()));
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
    if (m_model.AboutVeltrum.shown)
        BuildAboutBox();
    m_applying = true;
    for (auto& mirror : m_mirrors)
        mirror->Apply();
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
