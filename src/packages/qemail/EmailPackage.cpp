// The package with which story scripts send the player e-mail and the PDA
// screens' scripts list, read and archive it. E-mails are handles; the
// store's natives do nothing without the store.
#include "engine/gui/ListBox.h"
#include "game/player/EmailStore.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qEmail";

namespace
{
template<void (*operation)(KcArgs& args, qcEmailStore& store)>
constexpr KcPackage::NativeFunction WithStore = &QWithInstance<qcEmailStore, operation>;

// The e-mail at the position, as a handle; none past the end.
template<qcEmail* (qcEmailStore::*nth)(unsigned) const>
void Nth(KcArgs& args, qcEmailStore& store)
{
    if (const int n = QArgInt(args, 0); n >= 0) {
        QReturnObject(args, (store.*nth)(static_cast<unsigned>(n)));
    }
}

// The store copies the e-mail into the inbox.
void SendEmail(KcArgs& args, qcEmailStore& store)
{
    qcEmail email(QArgString(args, 1), QArgString(args, 0), QArgString(args, 2), QArgBool(args, 3));
    store.Add(email);
}

// The store knows an e-mail by the key that identifies it.
void Find(KcArgs& args, qcEmailStore& store)
{
    QReturnObject(args, store.Find(QArgString(args, 0)));
}

void Received(KcArgs& args, qcEmailStore& store)
{
    QReturnBool(args, store.Find(QArgString(args, 0)) != nullptr);
}

void FillArchivedEmailListBox(KcArgs& args, qcEmailStore& store)
{
    if (KcListBox* p_box = QArgObject<KcListBox>(args, 0)) {
        store.FillArchivedEmailListBox(p_box);
    }
}

using E = qcEmailStore;
const qcNativeTable natives{{"SendEmail", WithStore<&SendEmail>},
                            {"Find", WithStore<&Find>},
                            {"InboxSize", &QInstanceMemberOf<E, &E::InboxSize>},
                            {"Unread", &QInstanceMemberOf<E, &E::Unread>},
                            {"NthInInbox", WithStore<&Nth<&E::NthInInbox>>},
                            {"ArchiveSize", &QInstanceMemberOf<E, &E::ArchiveSize>},
                            {"NthInArchive", WithStore<&Nth<&E::NthInArchive>>},
                            {"Received", WithStore<&Received>},
                            {"ShuntReadEmailToArchive", &QInstanceMemberOf<E, &E::ShuntReadEmailToArchive>},
                            {"FillArchivedEmailListBox", WithStore<&FillArchivedEmailListBox>},
                            {"ResetWindows", &QInstanceMemberOf<E, &E::ResetWindows>},
                            {"Cast", &QCastOf<qcEmail>},
                            {"Sender", &QObjectTextOf<qcEmail, &qcEmail::Sender>},
                            {"Subject", &QObjectTextOf<qcEmail, &qcEmail::Subject>},
                            {"Body", &QObjectTextOf<qcEmail, &qcEmail::EmailBody>},
                            {"ID", &QObjectMemberOf<qcEmail, &qcEmail::EmailID>},
                            {"Read", &QObjectMemberOf<qcEmail, &qcEmail::Read>},
                            {"Urgent", &QObjectMemberOf<qcEmail, &qcEmail::Urgent>},
                            {"MarkAsRead", &QObjectMemberOf<qcEmail, &qcEmail::SetRead>}};
}  // namespace
