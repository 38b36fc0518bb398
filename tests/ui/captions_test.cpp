// Every caption of the main window and the three dialogs shows whole in its place with the
// shipped font: its text stays inside its own control and its parent and clear of every
// sibling control. Measured after start-up has set the preview's "Number:" and "Size:" texts.

#include "editor_fixture.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

#include <optional>

namespace {

// Where a control's caption is drawn, in its own coordinates; nothing for controls without one.
std::optional<QRect> caption_extent(QWidget* widget) {
    const QFontMetrics metrics(widget->font());
    QStyle* style = widget->style();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty())
            return std::nullopt;
        const int flags =
            static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        return metrics.boundingRect(label->contentsRect(), flags, label->text());
    }
    if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        const QRect contents = style->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        return metrics.boundingRect(contents, Qt::AlignLeft | Qt::AlignVCenter, check->text());
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents =
            style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return metrics.boundingRect(contents, Qt::AlignCenter, button->text());
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.textAlignment = box->alignment();
        const QRect label =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        // The style's label room, and the text's own extent within it.
        return label.united(metrics.boundingRect(label, Qt::AlignCenter, box->title()));
    }
    return std::nullopt;
}

// Every failure of the windows below `top` to show a caption whole, one line each.
QStringList captions_cut_off(QWidget& top) {
    QStringList problems;
    for (QWidget* widget : top.findChildren<QWidget*>()) {
        const std::optional<QRect> own = caption_extent(widget);
        if (!own || !widget->parentWidget())
            continue;
        const QString name = top.objectName() + " \"" + widget->property("text").toString() +
                             widget->property("title").toString() + "\"";
        const auto show = [](QRect r) {
            return QStringLiteral("(%1, %2, %3 x %4)")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height());
        };
        if (!widget->rect().contains(*own))
            problems << name + " runs out of its control: " + show(*own) + " in " +
                            show(widget->rect());
        QWidget* parent = widget->parentWidget();
        const QRect placed = own->translated(widget->pos());
        if (!parent->rect().contains(placed))
            problems << name + " runs out of its parent: " + show(placed);
        for (QObject* object : parent->children()) {
            auto* sibling = qobject_cast<QWidget*>(object);
            if (sibling && sibling != widget && !sibling->isWindow() &&
                placed.intersects(sibling->geometry()))
                problems << name + " " + show(placed) + " runs into " + sibling->objectName() +
                                " \"" + sibling->property("text").toString() + "\" " +
                                show(sibling->geometry());
        }
    }
    return problems;
}

} // namespace

using Captions = EditorTest;

TEST_F(Captions, EveryCaptionShowsWholeInItsPlace) {
    start_editor();
    ASSERT_EQ(ui().numb->text(), "Number: 1");
    for (QWidget* top : std::initializer_list<QWidget*>{&window(), &editor().new_map,
                                                        &editor().map_options, &editor().about}) {
        SCOPED_TRACE(top->objectName().toStdString());
        for (const QString& problem : captions_cut_off(*top))
            ADD_FAILURE() << problem.toStdString();
    }
}

// The widest texts the preview shows: a three-digit tile and a wide picture.
TEST_F(Captions, PreviewTextsStayInsideTheirBox) {
    start_editor();
    ui().numb->setText("Number: 100");
    ui().numb->adjustSize();
    ui().size->setText("Size: 100x100");
    ui().size->adjustSize();
    for (const QString& problem : captions_cut_off(*ui().GroupBox2))
        ADD_FAILURE() << problem.toStdString();
}
