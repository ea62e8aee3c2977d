import type { Attachment, DirectMessage, Message, StoredDirectMessage } from '../../core/records';
import { AttachmentView } from './AttachmentView';
import type { ContentContext } from './contentInput';
import { imageAddresses, linkAddresses } from './addresses';
import { openLightbox } from './lightboxStore';
import { LinkPreviewStrip } from './LinkPreviewStrip';
import { MessageContent } from './renderMessageContent';
import { stickerReference } from './sticker';

const MOST_LINKED_IMAGES = 3;

export type RenderedMessage = Message | StoredDirectMessage | DirectMessage;

export interface MessageBodyProps extends ContentContext {
  message: RenderedMessage;
}

/** Channel messages and stored direct messages carry `attachments`; direct messages as sent, `attachment`. */
export function attachmentsOf(message: RenderedMessage): Attachment[] {
  if ('attachments' in message && message.attachments) return message.attachments;
  if ('attachment' in message && message.attachment) return [message.attachment];
  return [];
}

function LinkedImages({ addresses }: { addresses: readonly string[] }) {
  return (
    <div className="msg-linked-images">
      {addresses.slice(0, MOST_LINKED_IMAGES).map((address, index) => (
        <img
          key={index}
          className="msg-linked-img"
          src={address}
          alt=""
          loading="lazy"
          onClick={() => openLightbox(address)}
        />
      ))}
    </div>
  );
}

/** Everything of one message below its header: content, linked pictures, link previews, attachments. */
export function MessageBody({ message, ...context }: MessageBodyProps) {
  const { content } = message;
  const isSticker = stickerReference(content) !== null;
  const addresses = isSticker ? [] : linkAddresses(content);
  const images = isSticker ? [] : imageAddresses(content);
  // A message that carries only an attachment has no text line at all, not an empty one above the file.
  const showsText = content.trim() !== '' && (images.length === 0 || content.trim() !== addresses[0]);

  return (
    <div className="msg-body">
      {showsText && <MessageContent content={content} {...context} />}
      {images.length > 0 && <LinkedImages addresses={images} />}
      {images.length === 0 && addresses.length > 0 && <LinkPreviewStrip key={content} content={content} />}
      {attachmentsOf(message).map((attachment, index) => (
        <AttachmentView key={index} attachment={attachment} />
      ))}
    </div>
  );
}
