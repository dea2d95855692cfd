#include "ui/QtDispatcher.h"

#include <QMetaObject>
#include <QThread>

namespace ostrel {

QtDispatcher::QtDispatcher() : context_(std::make_unique<QObject>()) {}

QtDispatcher::~QtDispatcher() = default;

void QtDispatcher::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(context_.get(), std::move(fn), Qt::QueuedConnection);
}

bool QtDispatcher::OnUiThread() const {
  return QThread::currentThread() == context_->thread();
}

}  // namespace ostrel
