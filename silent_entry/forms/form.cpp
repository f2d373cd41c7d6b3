#include "form.h"

#include "application.h"
#include "widgets.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mutefield::forms {

namespace {

constexpr int kScrollLineStep = 8;

QString to_qstring(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// value * numerator / denominator at 64-bit width, truncated.
int scaled(int value, int numerator, int denominator) {
  return static_cast<int>(static_cast<std::int64_t>(value) * numerator / denominator);
}

std::unique_ptr<TControl> create_control(TForm& form, QWidget& container,
                                         const ControlLayout& layout) {
  if (layout.class_name == "TEdit") return std::make_unique<TEdit>(form, container, layout);
  throw EClassNotFound(layout.class_name);
}

}  // namespace

const FormLayout& find_layout(LayoutTable layouts, std::string_view class_name) {
  for (const FormLayout* layout : layouts)
    if (layout->class_name == class_name) return *layout;
  throw EResNotFound(class_name);
}

FormWidget::FormWidget(TForm& form) : form_(form) {
  // The window's inside is the client area: no frame of the scroll area's own.
  setFrameShape(QFrame::NoFrame);
  // Otherwise the scroll area takes the focus on Tab and the field loses it.
  setFocusPolicy(Qt::NoFocus);
  setWidgetResizable(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  horizontalScrollBar()->setSingleStep(kScrollLineStep);
  verticalScrollBar()->setSingleStep(kScrollLineStep);
  horizontalScrollBar()->setTracking(true);
  verticalScrollBar()->setTracking(true);
  viewport()->setBackgroundRole(QPalette::Window);
  auto content = std::make_unique<QWidget>();
  content->setBackgroundRole(QPalette::Window);
  setWidget(content.release());  // the scroll area owns it from here
}

bool FormWidget::event(QEvent* event) {
  const bool handled = QScrollArea::event(event);
  if (event->type() == QEvent::WindowActivate) form_.FocusActiveControl();
  return handled;
}

void FormWidget::closeEvent(QCloseEvent* event) {
  // Whether and how the window goes is the close procedure's decision.
  event->ignore();
  form_.Close();
}

void FormWidget::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  form_.Realign();
}

TForm::TForm(TApplication& owner, std::string_view class_name)
    : owner_(owner), widget_(std::make_unique<FormWidget>(*this)) {
  read_layout(find_layout(owner.layouts(), class_name));
}

TForm::~TForm() {
  // The widgets of the controls go first, while their container still exists.
  active_control_ = nullptr;
  controls_.clear();
}

void TForm::read_layout(const FormLayout& layout) {
  name_ = std::string(layout.name);
  widget_->setObjectName(to_qstring(layout.name));
  widget_->setWindowTitle(to_qstring(layout.caption));
  // QWidget::move places a window's frame; resize sets its inside.
  widget_->move(layout.left, layout.top);
  widget_->resize(layout.client_width, layout.client_height);
  apply_color(*widget_, QPalette::Window, layout.color);
  // Automatic scrolling replaces these by the edges of the controls (Realign).
  horz_range_ = layout.horz_range;
  vert_range_ = layout.vert_range;

  for (const ControlLayout& control : layout.controls)
    controls_.push_back(create_control(*this, content(), control));
  std::stable_sort(controls_.begin(), controls_.end(),
                   [](const auto& a, const auto& b) { return a->TabOrder() < b->TabOrder(); });
  for (std::size_t i = 1; i < controls_.size(); ++i)
    QWidget::setTabOrder(&controls_[i - 1]->qt_widget(), &controls_[i]->qt_widget());

  if (layout.pixels_per_inch > 0 && layout.text_height > 0 && layout.text_width > 0)
    scale_controls(layout);

  for (const auto& control : controls_) control->Loaded();
  choose_active_control();
  Realign();
}

void TForm::scale_controls(const FormLayout& layout) {
  const QScreen* screen = widget_->screen();
  pixels_per_inch_ = screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInchY()))
                                       : layout.pixels_per_inch;
  // A single line's extent is the font's line height whatever its
  // characters, so the height of "0" is that.
  const int h = QFontMetrics(widget_->font()).height();
  const int w = static_cast<int>(std::lround(QFontMetricsF(widget_->font()).averageCharWidth()));
  if (h == layout.text_height && w == layout.text_width) return;
  for (const auto& control : controls_) {
    const int left = scaled(control->Left(), w, layout.text_width);
    const int top = scaled(control->Top(), h, layout.text_height);
    const int width = scaled(control->Left() + control->Width(), w, layout.text_width) - left;
    const int height = scaled(control->Top() + control->Height(), h, layout.text_height) - top;
    control->SetBounds(left, top, width, height);
  }
}

void TForm::choose_active_control() {
  active_control_ = nullptr;
  for (const auto& control : controls_) {
    if (control->CanFocus() && control->TabStop()) {
      active_control_ = control.get();
      break;
    }
  }
  FocusActiveControl();
}

void TForm::FocusActiveControl() {
  if (active_control_ != nullptr) active_control_->qt_widget().setFocus(Qt::OtherFocusReason);
}

std::string TForm::Caption() const { return widget_->windowTitle().toStdString(); }
int TForm::Left() const { return widget_->x(); }
int TForm::Top() const { return widget_->y(); }
int TForm::ClientWidth() const { return widget_->width(); }
int TForm::ClientHeight() const { return widget_->height(); }

void TForm::Show() { widget_->show(); }
void TForm::Hide() { widget_->hide(); }

void TForm::Close() {
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (owner_.MainForm() == this) {
    owner_.Terminate();
    return;
  }
  switch (action) {
    case caMinimize:
      widget_->showMinimized();
      break;
    default:  // caHide; caFree is left to the owner, which frees at its end
      Hide();
      break;
  }
}

void TForm::Realign() {
  int right = 0;
  int bottom = 0;
  for (const auto& control : controls_) {
    if (!control->Visible()) continue;
    // Geometry in the content, which does not change while scrolling.
    const QRect r = control->qt_widget().geometry();
    right = std::max(right, r.x() + r.width());
    bottom = std::max(bottom, r.y() + r.height());
  }
  horz_range_ = right;
  vert_range_ = bottom;
  // The scroll area shows a bar exactly while its inside is smaller than the
  // content in that direction.
  if (content().size() != QSize(right, bottom)) content().resize(right, bottom);
}

QScrollArea& TForm::qt_widget() const noexcept { return *widget_; }
QWidget& TForm::content() const noexcept { return *widget_->widget(); }

}  // namespace mutefield::forms
