import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

// The client's folder rules. Paths are matched as written in the import, so each pattern allows any
// number of leading "../" and then names the folder it forbids.
const FEATURES = ['auth', 'chat', 'voice', 'admin', 'settings', 'forum', 'search', 'events', 'shop'];
/** The shell's shared UI pieces, which every feature may use. */
const SHARED_SHELL_PIECES = [
  'Avatar',
  'EmojiPicker',
  'ContextMenu',
  'DialogFrame',
  'dialogs',
  'toasts',
  'inviteLink',
  'unreadBadges',
  'presence',
  'CosmeticPreviewCard',
  'EmojiText',
  'popoverPlacement',
  'usePopoverPlacement',
  'useDialogFocus',
];
const TESTS = ['client/**/*.test.{ts,tsx}', 'client/**/testing/**'];

/** The voice server's kit comes with the first voice action; a static import would put it into the initial script. */
const LAZY_VOICE_KIT = {
  name: 'livekit-client',
  allowTypeImports: true,
  message: 'Import only its types; voice/livekitSdk loads the kit itself on the first voice action.',
};

// Every client block names the kit again, since a later block's rule options replace an earlier one's.
function restrictedImports(...patterns) {
  return { 'no-restricted-imports': ['error', { paths: [LAZY_VOICE_KIT], patterns }] };
}

const boundaries = [
  {
    files: ['client/**/*.{ts,tsx}'],
    rules: restrictedImports(),
  },
  {
    // Tests included: core is tested on its own.
    files: ['client/core/**/*.{ts,tsx}'],
    rules: restrictedImports({
      regex: `^(\\.\\./)+(shell|${FEATURES.join('|')})(/|$)`,
      message: 'core/ imports nothing above it.',
    }),
  },
  ...FEATURES.flatMap((feature) => {
    const otherFeatures = {
      regex: `^(\\.\\./)+(${FEATURES.filter((other) => other !== feature).join('|')})(/|$)`,
      message: "A feature never imports another feature's code.",
    };
    const files = [`client/${feature}/**/*.{ts,tsx}`];
    return [
      {
        files,
        ignores: TESTS,
        rules: restrictedImports(otherFeatures, {
          regex: `^(\\.\\./)+shell/(?!(${SHARED_SHELL_PIECES.join('|')})$)`,
          message: `A feature uses only the shell's shared pieces (${SHARED_SHELL_PIECES.join(', ')}), never its state.`,
        }),
      },
      // A feature's tests may set the shell up around it, as the main shell does.
      {
        files: TESTS.map((pattern) => pattern.replace('client/**', `client/${feature}/**`)),
        rules: restrictedImports(otherFeatures),
      },
    ];
  }),
  {
    // The shell's state and logic (its .ts files); its views compose the features.
    files: ['client/shell/**/*.ts'],
    ignores: TESTS,
    rules: restrictedImports(
      {
        regex: `^(\\.\\./)+(${FEATURES.filter((feature) => feature !== 'settings').join('|')})(/|$)`,
        message: "The shell's state and logic import no feature; a view wires the features in.",
      },
      {
        regex: '^(\\.\\./)+settings/(?!layoutStore$)',
        message: "The shell's state and logic use only the layout preferences of settings/.",
      },
    ),
  },
];

// Lints the web client, its browser tests and this tooling. Other folders have their own tools.
export default tseslint.config(
  {
    ignores: [
      '**/node_modules/**',
      'client/dist/**',
      'test-results/**',
      'playwright-report/**',
      'build/**',
      'server/**',
      'host/**',
      'bench/**',
      'scripts/**',
    ],
  },
  js.configs.recommended,
  ...tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      parserOptions: {
        projectService: true,
        tsconfigRootDir: import.meta.dirname,
      },
    },
  },
  {
    files: ['client/**/*.{ts,tsx}'],
    ...reactHooks.configs.flat.recommended,
    languageOptions: { globals: globals.browser },
  },
  {
    files: ['e2e/**/*.{ts,js}', '*.{js,ts}'],
    languageOptions: { globals: globals.node },
  },
  {
    files: ['**/*.js'],
    ...tseslint.configs.disableTypeChecked,
  },
  ...boundaries,
  {
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
      '@typescript-eslint/consistent-type-imports': 'error',
    },
  },
);
