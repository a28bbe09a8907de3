#include "app/file_save.h"

#include <QFile>
#include <QSaveFile>
#include <filesystem>

#include "scanner/command_error.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;

class DeviceSink final : public ByteSink {
 public:
  explicit DeviceSink(QIODevice& device) : device_(device) {}
  void Write(std::string_view bytes) override {
    const auto size = static_cast<qint64>(bytes.size());
    if (device_.write(bytes.data(), size) != size) throw StreamWriteError();
  }

 private:
  QIODevice& device_;
};

bool IsReadOnly(const fs::file_status& status) {
  constexpr auto kWriteBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  return (status.permissions() & kWriteBits) == fs::perms::none;
}

void WriteDirectly(const QString& name, const std::string& fileName,
                   const std::function<void(ByteSink&)>& writeContent) {
  QFile file(name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw CannotCreateFile(fileName);
  DeviceSink sink(file);
  writeContent(sink);
  if (!file.flush()) throw StreamWriteError();
}

}  // namespace

void SaveFile(const std::string& fileName, const std::function<void(ByteSink&)>& writeContent) {
  if (fileName.empty()) throw CannotCreateFile(fileName);
  const QString name = QFile::decodeName(QByteArray::fromStdString(fileName));

  std::error_code error;
  const auto status = fs::status(fileName, error);
  if (fs::exists(status)) {
    if (fs::is_directory(status) || (fs::is_regular_file(status) && IsReadOnly(status))) {
      throw CannotCreateFile(fileName);
    }
    if (!fs::is_regular_file(status)) return WriteDirectly(name, fileName, writeContent);
  }

  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly)) throw CannotCreateFile(fileName);
  DeviceSink sink(file);
  writeContent(sink);  // on a throw, QSaveFile drops the temporary file
  if (!file.commit()) throw StreamWriteError();
}

}  // namespace dwg
