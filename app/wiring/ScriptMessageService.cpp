/*
 * Queues a script's message for a recipient looked up by name, in the message queue registered at
 * the time.
 */
#include "app/wiring/ScriptMessageService.h"

#include "automation/messaging/MessageQueue.h"
#include "script/env/functions/VariableFunctions.h"

namespace {

class TScriptMessageService : public IScriptMessageService {
public:
    bool QueueForName(const QString& destination, const QString& subject, const QString& text) override
    {
        auto* queue = dynamic_cast<TMessageQueue*>(TService<IMessageQueueService>::Get());
        // A missing queue counts as -1, so the one test below covers both cases and queue is not
        // null after it.
        const int recipient = queue != nullptr ? queue->FindRecipientByName(destination) : -1;
        if (recipient < 0) {
            return false;
        }
        queue->QueueMessageForRecipient(recipient, subject, text);
        return true;
    }
};

} // namespace

void RegisterScriptMessageService(bool on)
{
    static TScriptMessageService service;
    ScriptMessageService::Register(on ? &service : nullptr);
}
