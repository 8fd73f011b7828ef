#include "app/vantrel.h"
#include "link/qtseriallibrary.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));

    QtSerialLibrary library;
    Vantrel window(library);
    window.Load();
    window.show();
    return QApplication::exec();
}
