// Three operands the check refuses and three it lets through.
QCoro::Task<void> refused(QWidget* self, QString name) {
  co_await showSheetConfirm(self, {.title = name});
  co_await guard.run([self, name]() -> QCoro::Task<void> { co_return; });
  co_await send(Credentials{name, name});
}

QCoro::Task<void> allowed(QWidget* self, QString name) {
  const SheetConfirmAsk ask{.title = name};
  co_await showSheetConfirm(self, ask);
  co_await setupWrite(self, [&]() -> QCoro::Task<void> { co_return; });
  co_await detail::ClockSleepAwaiter{this, 5};  // "{not a list}" in a comment
}
