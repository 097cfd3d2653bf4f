// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/Look.h"

#include "ShownText.h"

#include <QApplication>
#include <QProxyStyle>
#include <QString>
#include <QStyle>

namespace desktop {

namespace {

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

void SubstituteDesignFonts() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

void ApplyDesignLook() {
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
}

QColor ToQColor(ui::Colour c) {
    return QColor(ui::RedOf(c), ui::GreenOf(c), ui::BlueOf(c));
}

QFont ToQFont(const ui::Font& f) {
    QFont font(Q(f.name));
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

void SetRole(QPalette& p, QPalette::ColorRole role, ui::Colour c, bool alsoDisabled) {
    if (ui::IsToolkitDefault(c))
        return;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        if (group != QPalette::Disabled || alsoDisabled)
            p.setColor(group, role, ToQColor(c));
}

} // namespace desktop
