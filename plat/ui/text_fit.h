#pragma once
// Whether the captions of a form fit their controls, and the form font that
// makes them fit.  Captions follow the mnemonic rule of the forms: "&" marks
// the next character as the access key and is not shown, "&&" shows one "&".
#include <QSize>
#include <QString>

#include <vector>

#include "plat/base/export.h"

class QWidget;

namespace ui {

// The text a caption shows.
BRV_EXPORT QString ShownText(const QString& caption);

// A control's own text as shown, the size it needs in the control's font and
// the room the control gives it.
struct TextRoom {
  QString text;
  QSize needed;
  QSize room;
  bool Fits() const { return needed.width() <= room.width() && needed.height() <= room.height(); }
};

// False when the control shows no caption of its own (an edit box, a
// picture, a container): labels, buttons, check and option boxes, frames and
// tool buttons do.
BRV_EXPORT bool MeasureText(const QWidget* control, TextRoom& out);

// The controls of form that a user can see (those of forms it owns left out,
// and those wholly outside their frame or window) and that show a caption,
// in the order they were made.
BRV_EXPORT std::vector<const QWidget*> CaptionedControls(const QWidget* form);

// The smallest size a form's font is made to fit its captions.
inline constexpr double kSmallestFitPointSize = 6.0;

// Sets the form's font to the largest point size, not above its designed one
// and not below kSmallestFitPointSize, at which every caption of the form fits.
BRV_EXPORT void FitFormFont(QWidget* form);

}  // namespace ui
