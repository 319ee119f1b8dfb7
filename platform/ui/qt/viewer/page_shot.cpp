#include "platform/ui/qt/viewer/page_shot.h"

#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <vector>
#include <zlib.h>

namespace {

// A PNG chunk: length, kind, data, and the CRC of kind and data.
bool Chunk(QSaveFile& file, const char kind[4], const unsigned char* data, uInt length) {
  unsigned char head[8];
  qToBigEndian<quint32>(length, head);
  std::copy(kind, kind + 4, head + 4);
  uLong crc = crc32(0, head + 4, 4);
  if (length > 0) crc = crc32(crc, data, length);
  unsigned char tail[4];
  qToBigEndian<quint32>(static_cast<quint32>(crc), tail);
  return file.write(reinterpret_cast<const char*>(head), 8) == 8 &&
         (length == 0 ||
          file.write(reinterpret_cast<const char*>(data), length) == static_cast<qint64>(length)) &&
         file.write(reinterpret_cast<const char*>(tail), 4) == 4;
}

// The image data: rows of RGB, each after its filter byte (none), deflated into IDAT chunks.
class ImageData {
 public:
  explicit ImageData(QSaveFile& file) : file_(file), out_(1 << 16) {
    ok_ = deflateInit(&stream_, Z_BEST_SPEED) == Z_OK;
    made_ = ok_;
  }
  ~ImageData() {
    if (made_) deflateEnd(&stream_);
  }
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;

  bool Row(const std::vector<unsigned char>& row) { return Deflate(row.data(), row.size(), Z_NO_FLUSH); }
  bool Finish() { return Deflate(nullptr, 0, Z_FINISH); }

 private:
  bool Deflate(const unsigned char* data, size_t size, int flush) {
    if (!ok_) return false;
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    for (;;) {
      stream_.next_out = out_.data();
      stream_.avail_out = static_cast<uInt>(out_.size());
      const int status = deflate(&stream_, flush);
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return ok_ = false;
      const uInt made = static_cast<uInt>(out_.size()) - stream_.avail_out;
      if (made > 0 && !Chunk(file_, "IDAT", out_.data(), made)) return ok_ = false;
      if (flush == Z_FINISH ? status == Z_STREAM_END : stream_.avail_out != 0) return true;
    }
  }

  QSaveFile& file_;
  std::vector<unsigned char> out_;
  z_stream stream_{};
  bool ok_ = false;
  bool made_ = false;
};

}  // namespace

int PageShotBandRows(int width, int tileRows) {
  const qint64 rowBytes = std::max<qint64>(1, qint64(width) * 4);
  int rows = tileRows;
  while (rows > 1 && rows * rowBytes > kPageShotBandBytes) rows /= 2;
  return std::max(1, rows);
}

PageShotEnd WritePageShot(const QString& path, QSize size, int bandRows,
                          const std::function<void(QImage& band, QRect rows)>& paint,
                          const std::function<bool()>& stop, QString* why) {
  QSaveFile file(path);
  const auto failed = [&](const QString& reason) {
    *why = reason;
    file.cancelWriting();
    return PageShotEnd::kFailed;
  };
  if (size.isEmpty() || bandRows < 1) return failed(QStringLiteral("nothing to draw"));
  if (!file.open(QIODevice::WriteOnly)) return failed(file.errorString());
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  unsigned char header[13] = {};
  qToBigEndian<quint32>(static_cast<quint32>(size.width()), header);
  qToBigEndian<quint32>(static_cast<quint32>(size.height()), header + 4);
  header[8] = 8;  // bits per sample
  header[9] = 2;  // RGB
  if (file.write(kSignature, 8) != 8 || !Chunk(file, "IHDR", header, sizeof header)) {
    return failed(file.errorString());
  }
  ImageData data(file);
  QImage band(size.width(), std::min(bandRows, size.height()), QImage::Format_RGB32);
  if (band.isNull()) return failed(QStringLiteral("out of memory"));
  std::vector<unsigned char> row(1 + size_t(size.width()) * 3);
  for (int top = 0; top < size.height(); top += bandRows) {
    if (stop()) {
      *why = QStringLiteral("stopped");
      file.cancelWriting();
      return PageShotEnd::kStopped;
    }
    const QRect rows(0, top, size.width(), std::min(bandRows, size.height() - top));
    paint(band, rows);
    for (int y = 0; y < rows.height(); ++y) {
      const auto* pixels = reinterpret_cast<const QRgb*>(band.constScanLine(y));
      unsigned char* out = row.data() + 1;
      for (int x = 0; x < size.width(); ++x) {
        *out++ = static_cast<unsigned char>(qRed(pixels[x]));
        *out++ = static_cast<unsigned char>(qGreen(pixels[x]));
        *out++ = static_cast<unsigned char>(qBlue(pixels[x]));
      }
      if (!data.Row(row)) return failed(file.errorString());
    }
  }
  if (!data.Finish() || !Chunk(file, "IEND", nullptr, 0) || !file.commit()) {
    return failed(file.errorString());
  }
  return PageShotEnd::kWritten;
}
