#pragma once
// A font as the mail settings keep it (family, size in tenths of a point, style flags 1 bold,
// 2 italic, 4 underline, 8 strike-out), shown on a button that opens the font picker.

#include <QPushButton>

class CFontChooser : public QPushButton
{
    Q_OBJECT
public:
    explicit CFontChooser(QWidget* parent = nullptr);

    void SetFont(const QString& family, int tenthsOfPoint, int styleFlags);
    QString Family() const { return m_family; }
    int SizeTenths() const { return m_size; }
    int StyleFlags() const { return m_style; }

    static QFont ToQFont(const QString& family, int tenthsOfPoint, int styleFlags);
    static int StyleFlagsOf(const QFont& font);

private:
    void Choose();
    void Refresh();

    QString m_family;
    int m_size = 100;
    int m_style = 0;
};
