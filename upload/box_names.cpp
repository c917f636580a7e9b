#include "upload/box_names.h"

#include <QLabel>
#include <QWidget>

namespace upload {

void NameBoxesByLabels(std::initializer_list<std::pair<QLabel*, QWidget*>> pairs) {
  for (const auto& [label, box] : pairs) {
    QString name = label->text();
    name.remove(QLatin1Char('&'));
    name = name.trimmed();
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    box->setAccessibleName(name.trimmed());
    // Its caption level with the text in the box.
    label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
  }
}

}  // namespace upload
