#pragma once

#include <QLabel>

// A one-line heading that never asks for more width than a few characters: a text longer than
// the room it gets is cut with an ellipsis, so a long server name cannot widen its window.
// The caller puts the whole text in the tooltip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The text as drawn in the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
