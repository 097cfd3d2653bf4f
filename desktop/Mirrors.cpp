// SPDX-License-Identifier: GPL-3.0-or-later
// The mirrors of the five kinds of control: what each shows of its own (texts, items,
// pictures) and which of its widget's signals reach the model.

#include "Mirror.h"
#include "desktop/QtPlatform.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace desktop {

namespace {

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

} // namespace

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

template <class C>
std::unique_ptr<Binding::Mirror> Binding::MakeMirror(C& control, QWidget* client) {
    return std::make_unique<MirrorOf<C>>(*this, control, client);
}

template std::unique_ptr<Binding::Mirror> Binding::MakeMirror(ui::TextBox&, QWidget*);
template std::unique_ptr<Binding::Mirror> Binding::MakeMirror(ui::Label&, QWidget*);
template std::unique_ptr<Binding::Mirror> Binding::MakeMirror(ui::ListBox&, QWidget*);
template std::unique_ptr<Binding::Mirror> Binding::MakeMirror(ui::CommandButton&, QWidget*);
template std::unique_ptr<Binding::Mirror> Binding::MakeMirror(ui::PictureBox&, QWidget*);

} // namespace desktop
