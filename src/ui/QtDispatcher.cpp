#include "ui/QtDispatcher.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace ostrel {

QtDispatcher::QtDispatcher() : context_(std::make_unique<QObject>()) {}

QtDispatcher::~QtDispatcher() = default;

void QtDispatcher::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(context_.get(), std::move(fn), Qt::QueuedConnection);
}

void QtDispatcher::PostAfter(std::chrono::milliseconds delay, std::function<void()> fn) {
  QTimer::singleShot(delay, context_.get(), std::move(fn));
}

bool QtDispatcher::OnUiThread() const {
  return QThread::currentThread() == context_->thread();
}

}  // namespace ostrel
