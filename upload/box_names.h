#pragma once
// Input boxes take the caption of the label in front of them as their
// accessible name (without its colon and access-key mark), so that screen
// readers tell which box is which in every language; the labels' captions
// stand level with the boxes' text.
#include <initializer_list>
#include <utility>

class QLabel;
class QWidget;

namespace upload {

void NameBoxesByLabels(std::initializer_list<std::pair<QLabel*, QWidget*>> pairs);

}  // namespace upload
