// A one-page PDF made in memory for the viewer's page tests: a media box of any size in points
// (text, as a PDF writes it), the page's content and, when given, its resources.
#pragma once

#include <QByteArray>

namespace qttest {

inline QByteArray OnePagePdf(const char* width, const char* height, const QByteArray& content,
                             const QByteArray& resources = {}) {
  const QByteArray objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray(width) + " " + QByteArray(height) +
          "] /Contents 4 0 R" + (resources.isEmpty() ? "" : " /Resources " + resources) + " >>",
      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
          "\nendstream"};
  QByteArray pdf = "%PDF-1.4\n";
  QByteArray xref = "xref\n0 5\n0000000000 65535 f \n";
  for (int i = 0; i < 4; ++i) {
    xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype start = pdf.size();
  return pdf + xref + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(start) + "\n%%EOF\n";
}

}  // namespace qttest
