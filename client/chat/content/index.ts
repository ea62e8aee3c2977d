// The message content renderer: what one message looks like below its header.
import './content.css';

export type { ContentContext, MessageContentInput } from './contentInput';
export { renderMessageContent, MessageContent } from './renderMessageContent';
export { isEmojiOnly } from './emojiOnly';
export { tokenizeInline, type InlineKind, type InlineToken } from './inlineTokens';
export { parseLines, type ContentLine } from './lineRules';
export { stickerReference, type StickerReference } from './sticker';
export {
  httpAddress,
  imageAddresses,
  isImageAddress,
  linkAddresses,
  spotifyEmbed,
  youtubeEmbed,
  youtubeVideoId,
} from './addresses';
export { previewAddresses, embedPreview, type LinkPreview } from './linkPreview';
export { openLightbox, closeLightbox, lightboxStore } from './lightboxStore';
export { Lightbox } from './Lightbox';
export { AttachmentView, fileSizeKb } from './AttachmentView';
export { MessageBody, attachmentsOf, type MessageBodyProps, type RenderedMessage } from './MessageBody';
