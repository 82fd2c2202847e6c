// One set of lint rules for the pages, their tests, the browser tests and the bench scripts.
// Type-aware: the TypeScript project (tsconfig.json) gives every file its types, so rules such as
// no-floating-promises see which calls return promises.
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import js from '@eslint/js';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';
import jsxA11y from 'eslint-plugin-jsx-a11y';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';
import { defineConfig } from 'eslint/config';

// The pages' layers, each importing only those before it: lib (bridge, data, models and the logic
// two pages share), ui (pieces of any window and the views two pages share), pages (leaves), and
// the main frame (pages/track), which alone mounts pages, by their page modules.
const PAGES = join(import.meta.dirname, 'src/pages');
const pageFolders = readdirSync(PAGES, { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);
const LEAF = 'Pages are leaves: what two pages share lives in a module of src/ui/ or src/lib/.';
const layerZones = [
  { target: './src/lib', from: ['./src/ui', './src/pages'], message: 'lib/ sits below ui/ and pages/.' },
  { target: './src/ui', from: './src/pages', message: 'ui/ sits below pages/: a shared module never reaches into a page.' },
  ...pageFolders
    .filter((name) => name !== 'track')
    .map((name) => ({ target: `./src/pages/${name}`, from: './src/pages', except: [`./${name}`], message: LEAF })),
  ...pageFolders
    .filter((name) => name !== 'track')
    .map((name) => ({
      target: './src/pages/track',
      from: `./src/pages/${name}`,
      except: readdirSync(join(PAGES, name)).filter((file) => /Page\.tsx$/.test(file)),
      message: 'The main frame mounts a page by its page module only; what they share lives in src/ui/ or src/lib/.',
    })),
];

export default defineConfig(
  { ignores: ['dist-*/', 'node_modules/', 'coverage/', 'test-results/', 'playwright-report/'] },
  js.configs.recommended,
  tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      parserOptions: {
        // The hosted-service stand-in has a hand-written declaration file beside it, which hides the
        // script itself from the TypeScript project; it is linted in a project of its own.
        projectService: { allowDefaultProject: ['scripts/fake-hosted-service.mjs'], defaultProject: 'tsconfig.json' },
        tsconfigRootDir: import.meta.dirname,
      },
      globals: { ...globals.browser, ...globals.node },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      // A leading underscore marks a value left unused on purpose, as the TypeScript compiler
      // reads it; a rest sibling drops the named properties from a copy.
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_', ignoreRestSiblings: true },
      ],
      // Stand-ins for asynchronous services (in tests, fakes and scripts) are async functions that
      // answer at once; an async function without an await is no fault, and the promise rules
      // below catch what goes wrong with the promises themselves.
      '@typescript-eslint/require-await': 'off',
    },
  },
  {
    files: ['**/*.tsx'],
    ...jsxA11y.flatConfigs.recommended,
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    plugins: { 'import-x': importX },
    settings: {
      'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx', '.js', '.mjs'] })],
      // The cycle check reads each imported module: these are the files it may parse, and how.
      'import-x/extensions': ['.ts', '.tsx', '.js', '.mjs'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
    },
    rules: {
      'import-x/no-restricted-paths': ['error', { zones: layerZones }],
      // A circle of imports (types included) leaves no module that can be read on its own.
      'import-x/no-cycle': ['error', { ignoreExternal: true }],
    },
  },
  {
    files: ['**/*.tsx'],
    rules: {
      // MUI's menus and inline editors take focus on opening, as the WAI-ARIA menu and edit
      // patterns ask; a bare DOM element still may not.
      'jsx-a11y/no-autofocus': ['error', { ignoreNonDOM: true }],
      // A label may wrap a switch, whose element is a checkbox input.
      'jsx-a11y/label-has-associated-control': ['error', { controlComponents: ['Switch', 'PlainSwitch'] }],
    },
  },
  {
    files: ['**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  {
    // vitest's asymmetric matchers (expect.any, expect.closeTo, ...) are typed `any` by design.
    files: ['**/*.test.{ts,tsx}', 'e2e/**'],
    rules: { '@typescript-eslint/no-unsafe-assignment': 'off', '@typescript-eslint/no-unsafe-return': 'off' },
  },
  {
    // The browser tests' useBuiltPages / useSignInSuite set up vitest's hooks for a file, not React's.
    files: ['e2e/**'],
    rules: { 'react-hooks/rules-of-hooks': 'off' },
  },
  {
    // The native shell refuses a bridge call with a text, not an Error; its stand-ins do the same.
    files: ['e2e/support/**', 'src/lib/testing/**'],
    rules: { '@typescript-eslint/only-throw-error': 'off', '@typescript-eslint/prefer-promise-reject-errors': 'off' },
  },
  {
    // The bench scripts and this file are plain JavaScript: every parameter and most values are
    // `any`, so the unsafe-any family would flag each use without finding anything. The
    // promise rules still apply to them.
    files: ['**/*.{js,mjs}'],
    rules: {
      '@typescript-eslint/no-unsafe-argument': 'off',
      '@typescript-eslint/no-unsafe-assignment': 'off',
      '@typescript-eslint/no-unsafe-call': 'off',
      '@typescript-eslint/no-unsafe-member-access': 'off',
      '@typescript-eslint/no-unsafe-return': 'off',
    },
  },
);
