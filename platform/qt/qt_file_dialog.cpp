// The Qt backend's open-file dialog: Qt's own QFileDialog with the
// template's filters, directory, file name and default extension; its end
// is posted as OpenFileClosed.

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "platform/qt/qt_internal.h"

namespace vesk::platform::qt {

void QtDriver::ShowOpenFileDialog(const OpenFileSpec& params) {
  QWidget* owner = nullptr;
  if (auto it = dialogs_.find(params.owner); it != dialogs_.end()) owner = it->second.window;
  auto* dialog = new QFileDialog(owner);
  fileDialogs_[params.ref] = dialog;
  // Qt's own dialog, the same on every desktop and drivable by tests.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(params.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog->setWindowTitle(params.title.empty() ? QStringLiteral("開く") : Utf8(params.title));
  dialog->setWindowModality(Qt::NonModal);  // the manager disabled the owner, if any
  dialog->setDirectory(params.initialDirectory.empty() ? QDir::currentPath()
                                                       : Utf8(params.initialDirectory));

  // Qt reads a filter's patterns from the parenthesised list at the end of
  // its text. Each description gets that list appended, and the dialog hides
  // it again (HideNameFilterDetails), so exactly the description is shown.
  // "*.*" matches every name on Windows, with or without a dot; Qt's "*.*"
  // would need a dot, so it becomes "*".
  QStringList filters;
  QStringList descriptions;  // what selectedNameFilter() gives back with the details hidden
  for (const FileFilter& filter : params.filters) {
    descriptions << Utf8(filter.description);
    QStringList patterns = Utf8(filter.patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
    }
    filters << Utf8(filter.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  dialog->setOption(QFileDialog::HideNameFilterDetails, true);
  if (!filters.isEmpty()) {
    dialog->setNameFilters(filters);
    const int initial = params.initialFilter >= 0 && params.initialFilter < filters.size()
                            ? params.initialFilter
                            : 0;
    dialog->selectNameFilter(filters.at(initial));
  }
  if (!params.defaultExtension.empty()) dialog->setDefaultSuffix(Utf8(params.defaultExtension));
  if (!params.initialFileName.empty()) dialog->selectFile(Utf8(params.initialFileName));

  const WindowRef ref = params.ref;
  QObject::connect(
      dialog, &QDialog::finished, dialog, [this, ref, dialog, filters, descriptions](int result) {
        DriverEvent event;
        event.type = DriverEvent::Type::OpenFileClosed;
        event.window = ref;
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
          event.path =
              QFileInfo(dialog->selectedFiles().constFirst()).absoluteFilePath().toStdString();
          const QString selected = dialog->selectedNameFilter();
          const qsizetype index = filters.contains(selected) ? filters.indexOf(selected)
                                                             : descriptions.indexOf(selected);
          event.filterIndex = std::max<int>(0, static_cast<int>(index));
        }
        dialog->hide();
        Post(std::move(event));
      });
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  shownOrder_.push_back(dialog);
}

}  // namespace vesk::platform::qt
