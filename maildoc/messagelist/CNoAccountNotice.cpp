/*
 * Lays a text and a button over an item view's viewport and shows them only when a profile is
 * present, has no account, and the view has no rows. The event filter follows the viewport's size,
 * but nothing here watches the model or the profile, so Update must be called after either
 * changes.
 */
#include "CNoAccountNotice.h"

#include "MailDocGlobals.h"
#include "suite/CMail.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CNoAccountNotice::CNoAccountNotice(QAbstractItemView* view)
    : QWidget(view->viewport()), m_view(view), m_text(new QLabel(tr("No mail account yet."), this)),
      m_button(new QPushButton(tr("Add Account..."), this))
{
    setObjectName(QStringLiteral("noAccountNotice"));
    m_text->setObjectName(QStringLiteral("noAccountText"));
    m_button->setObjectName(QStringLiteral("noAccountAddAccount"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    // Drawn on the list's page: the text role that goes with its base colour, in every theme.
    m_text->setForegroundRole(QPalette::Text);
    QFont larger = m_text->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.25);
    m_text->setFont(larger);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_button, &QPushButton::clicked, this, &CNoAccountNotice::addAccountRequested);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(m_text);
    // Measured after the font was enlarged, so the gap is half a line of the larger text.
    layout->addSpacing(m_text->fontMetrics().height() / 2);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch(2);

    // The filter sees only later resizes, so the current size is applied once by hand.
    view->viewport()->installEventFilter(this);
    setGeometry(view->viewport()->rect());
    // An explicit hide keeps the notice from appearing along with its parent before Update has
    // run.
    hide();
}

void CNoAccountNotice::Update()
{
    const CMail* mail = GetMailProfile();
    const bool empty = !m_view->model() || m_view->model()->rowCount() == 0;
    setVisible(mail && !mail->HasAccount() && empty);
}

bool CNoAccountNotice::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_view->viewport() && e->type() == QEvent::Resize)
        setGeometry(m_view->viewport()->rect());
    return QWidget::eventFilter(watched, e);
}
