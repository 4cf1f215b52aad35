// The shell's own dialogs and the file picker of a page's <input type=file>: Qt's own widgets (no desktop
// portal needed), parented to the calling window, in that window's interface language, in the pages' dark
// colours, starting in the user's pictures folder (home without one).
#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "lib/log.h"
#include "lib/text.h"
#include "platform/files.h"
#include "platform/qt/dialogs.qt.h"
#include "platform/qt/qt_shell.h"
#include "platform/system.h"

namespace velko::platform::qt {

namespace {

// The pages' dark theme, as the component kit paints it on the application's background.
QPalette dark_palette() {
    const QColor window(0x20, 0x21, 0x23), field(0x2c, 0x2c, 0x2c), alternate(0x26, 0x26, 0x26);
    const QColor text(0xe6, 0xe6, 0xe6), muted(0x8b, 0x8b, 0x8b), disabled(0x80, 0x80, 0x80);
    const QColor brand(0x4b, 0x48, 0xff), border(0x3a, 0x3a, 0x3a);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, field);
    palette.setColor(QPalette::AlternateBase, alternate);
    palette.setColor(QPalette::ToolTipBase, field);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, field);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, brand);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x71, 0x73, 0xea));
    palette.setColor(QPalette::Light, border.lighter(130));
    palette.setColor(QPalette::Midlight, border);
    palette.setColor(QPalette::Mid, border.darker(120));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x24, 0x23, 0x5e));
    return palette;
}

QLocale locale_of(DialogLanguage language) {
    return language == DialogLanguage::chinese ? QLocale(QLocale::Chinese, QLocale::China)
                                               : QLocale(QLocale::English, QLocale::UnitedStates);
}

// The toolkit's own texts ("Open", "Cancel", "File name:") follow the language of the window that asks.
// One translator serves every dialog; it changes only when a window of the other language asks.
void use_language(DialogLanguage language) {
    static QTranslator* chinese = nullptr;
    static bool installed = false;
    if (!chinese) {
        chinese = new QTranslator(qApp);
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!chinese->load(QStringLiteral("qtbase_zh_CN"), folder))
            log_stderr(format("[界面] 找不到对话框的中文翻译: {}/qtbase_zh_CN.qm", folder.toStdString()));
    }
    // Sizes and dates in the file list follow the default locale, not the dialog's.
    QLocale::setDefault(locale_of(language));
    const bool want = language == DialogLanguage::chinese && !chinese->isEmpty();
    if (want == installed) return;
    if (want) QCoreApplication::installTranslator(chinese);
    else QCoreApplication::removeTranslator(chinese);
    installed = want;
}

// Where a file dialog opens: the page's own start when it exists, else the user's pictures folder, else home.
struct Start {
    QString folder;
    QString file;  // a name to offer (save dialogs)
};

Start start_of(const std::optional<std::string>& default_path) {
    if (default_path && !default_path->empty()) {
        QFileInfo given(QString::fromStdString(*default_path));
        if (given.isAbsolute() && given.isDir()) return {given.absoluteFilePath(), {}};
        if (given.isAbsolute() && given.dir().exists()) return {given.absolutePath(), given.fileName()};
        if (!given.isAbsolute() && !given.fileName().isEmpty() && given.path() == QLatin1String("."))
            return {user_start_folder(), given.fileName()};
    }
    return {user_start_folder(), {}};
}

QStringList name_filters(const std::vector<FileFilter>& filters) {
    QStringList list;
    for (const auto& filter : filters) {
        QStringList globs;
        for (const auto& ext : filter.extensions)
            globs << (ext == "*" ? QStringLiteral("*") : QStringLiteral("*.") + QString::fromStdString(ext));
        list << QStringLiteral("%1 (%2)").arg(QString::fromStdString(filter.name), globs.join(QLatin1Char(' ')));
    }
    return list;
}

// A page's accept list ("image/png,.jpg,image/*") as one name filter for the picker.
QStringList accept_filters(const QStringList& accepted, DialogLanguage language) {
    QStringList globs;
    QMimeDatabase mimes;
    for (QString type : accepted) {
        type = type.trimmed().toLower();
        if (type.isEmpty()) continue;
        if (type.startsWith(QLatin1Char('.'))) {
            globs << QLatin1Char('*') + type;
        } else if (type.endsWith(QLatin1String("/*"))) {
            const QString family = type.left(type.size() - 1);
            for (const auto& mime : mimes.allMimeTypes())
                if (mime.name().startsWith(family)) globs << mime.globPatterns();
        } else if (auto mime = mimes.mimeTypeForName(type); mime.isValid()) {
            globs << mime.globPatterns();
        }
    }
    globs.removeDuplicates();
    if (globs.isEmpty()) return {};
    const bool chinese = language == DialogLanguage::chinese;
    return {QStringLiteral("%1 (%2)").arg(chinese ? QStringLiteral("支持的文件") : QStringLiteral("Supported files"),
                                         globs.join(QLatin1Char(' '))),
            QStringLiteral("%1 (*)").arg(chinese ? QStringLiteral("所有文件") : QStringLiteral("All files"))};
}

void dress(QDialog* dialog, DialogLanguage language) {
    use_language(language);
    dialog->setLocale(locale_of(language));
    // The pages' sans face: without it Chinese falls back to whatever face the toolkit finds first.
    QFont face = dialog->font();
    face.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("PingFang SC"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("DejaVu Sans")});
    dialog->setFont(face);
    dialog->setPalette(dark_palette());
    dialog->setAutoFillBackground(true);
}

QFileDialog* make_file_dialog(QWidget* parent, DialogKind kind, bool multiple, bool directory, const Start& start,
                              const QString& title, const QStringList& filters, DialogLanguage language) {
    use_language(language);
    auto* dialog = new QFileDialog(parent, title, start.folder);
    // Qt's own dialog: the desktop's may need a portal this session lacks, and could not take our colours.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dress(dialog, language);
    if (kind == DialogKind::save_file) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(directory ? QFileDialog::Directory : multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (directory) dialog->setOption(QFileDialog::ShowDirsOnly, true);
    }
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    // Wide enough for the date column in either language, with room for the places' names.
    dialog->resize(760, 460);
    if (auto* split = dialog->findChild<QSplitter*>()) split->setSizes({150, 610});
    if (!start.file.isEmpty()) dialog->selectFile(start.file);
    return dialog;
}

const char* kind_name(DialogKind kind) {
    switch (kind) {
        case DialogKind::message: return "message";
        case DialogKind::open_file: return "open";
        case DialogKind::save_file: return "save";
    }
    return "message";
}

#ifdef VELKO_TEST_HOOKS
// End-to-end tests cannot click a dialog: when VELKO_TEST_DIALOGS names a folder, each dialog, once its
// folder has loaded, is drawn to "<n>.png", described in "<n>.json" and answered from "answer.json" (read
// and removed; without it the dialog is cancelled), as a person would answer it.
std::optional<QString> test_dialog_folder() {
    auto folder = get_env_var("VELKO_TEST_DIALOGS");
    if (!folder || folder->empty()) return std::nullopt;
    return QString::fromStdString(*folder);
}

void answer_for_test(QDialog* dialog, DialogKind kind, DialogLanguage language, const std::string& window,
                     std::shared_ptr<std::optional<QJsonValue>> answer) {
    auto folder = test_dialog_folder();
    if (!folder) return;
    QPointer<QDialog> guarded(dialog);
    auto act = [guarded, kind, language, window, answer, folder = *folder] {
        if (!guarded) return;
        static int count = 0;
        const QString stem = QDir(folder).filePath(QString::number(++count));
        guarded->grab().save(stem + QStringLiteral(".png"));
        QJsonObject record{{QStringLiteral("kind"), QString::fromLatin1(kind_name(kind))},
                           {QStringLiteral("language"), language == DialogLanguage::chinese ? QStringLiteral("zh-cn")
                                                                                            : QStringLiteral("en")},
                           {QStringLiteral("title"), guarded->windowTitle()},
                           {QStringLiteral("window"), QString::fromStdString(window)},
                           {QStringLiteral("parented"), guarded->parentWidget() != nullptr},
                           {QStringLiteral("background"), guarded->palette().color(QPalette::Window).name()}};
        if (auto* files = qobject_cast<QFileDialog*>(guarded.data())) {
            record.insert(QStringLiteral("folder"), files->directory().absolutePath());
            record.insert(QStringLiteral("filters"), QJsonArray::fromStringList(files->nameFilters()));
            if (auto* accept = files->findChild<QDialogButtonBox*>())
                if (auto* first = accept->buttons().value(0)) record.insert(QStringLiteral("acceptButton"), first->text());
        }
        if (auto* box = qobject_cast<QMessageBox*>(guarded.data())) {
            record.insert(QStringLiteral("text"), box->text());
            QJsonArray buttons;
            for (auto* button : box->buttons()) buttons.append(button->text());
            record.insert(QStringLiteral("buttons"), buttons);
        }
        const QString answer_path = QDir(folder).filePath(QStringLiteral("answer.json"));
        QJsonValue given(QJsonValue::Null);
        if (auto answer_text = read_file_bytes(answer_path.toStdString(), 1u << 20)) {
            // Wrapped, so that a bare text or null parses as a document.
            given = QJsonDocument::fromJson("[" + QByteArray::fromStdString(*answer_text) + "]").array().at(0);
            QFile::remove(answer_path);
        }
        QFile out(stem + QStringLiteral(".json.part"));
        if (out.open(QIODevice::WriteOnly)) {
            out.write(QJsonDocument(record).toJson(QJsonDocument::Compact));
            out.close();
            QFile::rename(out.fileName(), stem + QStringLiteral(".json"));
        }
        *answer = given;
        if (auto* box = qobject_cast<QMessageBox*>(guarded.data())) {
            const QString text = given.toString();
            QMessageBox::StandardButton which = text == QLatin1String("ok")       ? QMessageBox::Ok
                                                : text == QLatin1String("cancel") ? QMessageBox::Cancel
                                                : text == QLatin1String("yes")    ? QMessageBox::Yes
                                                : text == QLatin1String("no")     ? QMessageBox::No
                                                                                  : QMessageBox::NoButton;
            if (QAbstractButton* button = which == QMessageBox::NoButton ? nullptr : box->button(which)) {
                button->click();
                return;
            }
            guarded->done(QDialog::Rejected);
            return;
        }
        guarded->done(given.isNull() || given.isUndefined() ? QDialog::Rejected : QDialog::Accepted);
    };
    // A file dialog lists its folder on a thread of its own: draw it once that is done, so the picture
    // shows what a person would see.
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model) {
        QTimer::singleShot(0, dialog, act);
        return;
    }
    auto fired = std::make_shared<bool>(false);
    auto once = [fired, act] {
        if (*fired) return;
        *fired = true;
        act();
    };
    QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [once](const QString&) {
        QTimer::singleShot(0, once);
    });
    // A folder whose listing never reports (an empty one may not) is answered all the same.
    QTimer::singleShot(3000, dialog, once);
}

std::optional<std::vector<std::string>> test_paths(const std::optional<QJsonValue>& answer) {
    if (!answer) return std::nullopt;
    std::vector<std::string> paths;
    if (answer->isString()) paths.push_back(answer->toString().toStdString());
    for (const auto& item : answer->toArray()) paths.push_back(item.toString().toStdString());
    return paths;
}
#else
void answer_for_test(QDialog*, DialogKind, DialogLanguage, const std::string&, std::shared_ptr<std::optional<QJsonValue>>) {}
std::optional<std::vector<std::string>> test_paths(const std::optional<QJsonValue>&) { return std::nullopt; }
#endif

}  // namespace

QString user_start_folder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return QDir::homePath();
}

DialogLanguage language_of_tag(const QString& tag) {
    return tag.trimmed().toLower().startsWith(QLatin1String("en")) ? DialogLanguage::english : DialogLanguage::chinese;
}

void QtShell::page_language(const std::string& label, std::function<void(DialogLanguage)> done) {
    WindowRecord* record = find(label);
    if (!record || !record->page || !record->application_page) return done(DialogLanguage::chinese);
    // The page marks its language on the document whenever it switches (Chinese until it says otherwise).
    record->page->runJavaScript(QStringLiteral("document.documentElement.lang"), QWebEngineScript::MainWorld,
                                [this, done](const QVariant& value) {
                                    const DialogLanguage said = language_of_tag(value.toString());
                                    m_pages_language = said;
                                    done(said);
                                });
}

void QtShell::show_dialog(const std::string& label, const DialogRequest& request,
                          std::function<void(Result<DialogChoice>)> done) {
    run_on_ui(
        [this, label, request, done = std::move(done)]() mutable {
            if (!find(label)) return done(fail(format("window not found: {}", label)));
            page_language(label, [this, label, request, done](DialogLanguage language) {
                WindowRecord* record = find(label);
                if (!record) return done(fail(format("window not found: {}", label)));
                // A hidden window sits off-screen: its dialog goes to the middle of the screen instead.
                QWidget* parent = record->parked ? nullptr : record->view.data();
                const QString title = QString::fromStdString(request.title);
                auto answer = std::make_shared<std::optional<QJsonValue>>();
                if (request.kind == DialogKind::message) {
                    const auto icon = request.level == MessageLevel::error     ? QMessageBox::Critical
                                      : request.level == MessageLevel::warning ? QMessageBox::Warning
                                                                               : QMessageBox::Information;
                    const auto buttons = request.buttons == MessageButtons::ok_cancel ? QMessageBox::Ok | QMessageBox::Cancel
                                         : request.buttons == MessageButtons::yes_no  ? QMessageBox::Yes | QMessageBox::No
                                                                                      : QMessageBox::Ok;
                    use_language(language);
                    auto* box = new QMessageBox(icon, title, QString::fromStdString(request.message), buttons, parent);
                    dress(box, language);
                    // The page's text is shown as text, never read as markup.
                    box->setTextFormat(Qt::PlainText);
                    box->setAttribute(Qt::WA_DeleteOnClose);
                    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
                    QObject::connect(box, &QDialog::finished, box, [box, done](int) {
                        DialogChoice choice;
                        switch (box->standardButton(box->clickedButton())) {
                            case QMessageBox::Ok: choice.button = DialogButton::ok; break;
                            case QMessageBox::Cancel: choice.button = DialogButton::cancel; break;
                            case QMessageBox::Yes: choice.button = DialogButton::yes; break;
                            case QMessageBox::No: choice.button = DialogButton::no; break;
                            default: break;
                        }
                        done(choice);
                    });
                    answer_for_test(box, request.kind, language, label, answer);
                    box->open();
                    return;
                }
                auto* dialog = make_file_dialog(parent, request.kind, request.multiple, request.directory,
                                                start_of(request.default_path), title, name_filters(request.filters),
                                                language);
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
                QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer, done](int code) {
                    DialogChoice choice;
                    if (code == QDialog::Accepted) {
                        if (auto given = test_paths(*answer)) {
                            choice.paths = *given;
                        } else {
                            for (const auto& file : dialog->selectedFiles())
                                choice.paths.push_back(QDir::toNativeSeparators(file).toStdString());
                        }
                    }
                    done(choice);
                });
                answer_for_test(dialog, request.kind, language, label, answer);
                dialog->open();
            });
        },
        false);
}

QStringList QtShell::choose_page_files(const std::string& label, QWebEnginePage::FileSelectionMode mode,
                                       const QStringList& old_files, const QStringList& accepted) {
    // The picker must answer before this returns: wait briefly for the page to say its language. A busy page
    // answers after the wait has given up and this frame is gone, so the answer lands in state the callback
    // shares, and reaches the wait only while the wait still exists.
    struct LanguageWait {
        std::optional<DialogLanguage> language;
        QPointer<QEventLoop> loop;
    };
    auto pending = std::make_shared<LanguageWait>();
    QEventLoop wait;
    pending->loop = &wait;
    page_language(label, [pending](DialogLanguage said) {
        pending->language = said;
        if (pending->loop) pending->loop->quit();
        else log_stdout("[界面] 页面忙，文件选择框未等到页面的语言");
    });
    if (!pending->language) {
        QTimer::singleShot(1000, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    pending->loop = nullptr;
    const DialogLanguage chosen = pending->language.value_or(DialogLanguage::chinese);
    WindowRecord* record = find(label);
    QWidget* parent = record && !record->parked ? record->view.data() : nullptr;
    const bool save = mode == QWebEnginePage::FileSelectSave;
    const bool folder = mode == QWebEnginePage::FileSelectUploadFolder;
    Start start{user_start_folder(), {}};
    // A file the page chose before keeps its folder for the next pick.
    if (!old_files.isEmpty() && QFileInfo(old_files.front()).isAbsolute() && QFileInfo(old_files.front()).dir().exists())
        start.folder = QFileInfo(old_files.front()).absolutePath();
    const QString title = chosen == DialogLanguage::chinese ? (folder ? QStringLiteral("选择文件夹") : QStringLiteral("选择文件"))
                                                            : (folder ? QStringLiteral("Choose a folder") : QStringLiteral("Choose a file"));
    QPointer<QFileDialog> dialog = make_file_dialog(parent, save ? DialogKind::save_file : DialogKind::open_file,
                                                    mode == QWebEnginePage::FileSelectOpenMultiple, folder, start, title,
                                                    folder ? QStringList() : accept_filters(accepted, chosen), chosen);
    auto answer = std::make_shared<std::optional<QJsonValue>>();
    answer_for_test(dialog, save ? DialogKind::save_file : DialogKind::open_file, chosen, label, answer);
    const int code = dialog->exec();
    QStringList files;
    if (code == QDialog::Accepted && dialog) {
        if (auto given = test_paths(*answer)) {
            for (const auto& path : *given) files << QString::fromStdString(path);
        } else {
            files = dialog->selectedFiles();
        }
    }
    delete dialog.data();
    return files;
}

}  // namespace velko::platform::qt

namespace velko::platform {

void show_start_failure(const std::string& reason) {
    using namespace qt;
    if (!QApplication::instance()) return;
    // The pages' language lives in their storage, which may be what could not be made: the system's it is.
    const DialogLanguage language = os_locale_tag().starts_with("zh") ? DialogLanguage::chinese : DialogLanguage::english;
    const QString product = QApplication::applicationName();
    const QString heading = language == DialogLanguage::chinese ? QStringLiteral("%1 无法启动。").arg(product)
                                                                : QStringLiteral("%1 cannot start.").arg(product);
    QMessageBox box(QMessageBox::Critical, product, heading + QStringLiteral("\n\n") + QString::fromStdString(reason),
                    QMessageBox::Ok);
    dress(&box, language);
    // A path or a system message is shown as text, never read as markup.
    box.setTextFormat(Qt::PlainText);
    answer_for_test(&box, DialogKind::message, language, std::string(), std::make_shared<std::optional<QJsonValue>>());
    box.exec();
}

}  // namespace velko::platform
