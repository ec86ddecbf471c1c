" NIVELO in vim: re-indents the buffer through "nivelo - -".
"
"   :source /path/to/nivelo/contrib/nivelo.vim    (or copy it to ~/.vim/plugin/)
"   :Nivelo                re-indent the buffer; u undoes it
"   :Nivelo /K:U /V:L      with options, as on the command line
"   let g:nivelo_on_save = 1    also before every write of a Pascal file
"
" The buffer's file name goes to --stdin-name, so that the .nivelo settings
" of its directory apply. When nivelo fails (a mistyped option, a bad
" .nivelo), the buffer stays as it is and the message is shown; messages of
" a run that went well (premature end of file) are shown too. The cursor
" stays on the same text.

if exists('g:loaded_nivelo')
  finish
endif
let g:loaded_nivelo = 1

function! s:Nivelo(options) abort
  let l:errors = tempname()
  let l:command = 'nivelo - - --stdin-name ' . shellescape(expand('%:p')) . ' ' . a:options
  " The messages go to a file of their own: vim would mix them into the
  " text. The input ends with a line end, as the file does.
  let l:lines = systemlist('{ ' . l:command . ' 2>' . shellescape(l:errors) . '; }',
        \ getline(1, '$') + [''])
  let l:failed = v:shell_error != 0
  let l:said = filereadable(l:errors)
        \ ? join(filter(readfile(l:errors), 'v:val =~ "\\S"'), ' ') : ''
  call delete(l:errors)
  if l:failed
    echohl ErrorMsg | echomsg 'nivelo: ' . l:said | echohl None
    return
  endif
  if !empty(l:said)
    echomsg 'nivelo:' . l:said
  endif
  if l:lines ==# getline(1, '$')
    return
  endif
  " The cursor moves with the margin of its line.
  let l:view = winsaveview()
  let l:oldMargin = indent(l:view.lnum)
  call setline(1, l:lines)
  if line('$') > len(l:lines)
    silent execute (len(l:lines) + 1) . ',$delete _'
  endif
  let l:view.col = max([0, l:view.col + indent(l:view.lnum) - l:oldMargin])
  call winrestview(l:view)
endfunction

command! -nargs=* Nivelo call s:Nivelo(<q-args>)

augroup nivelo
  autocmd!
  autocmd BufWritePre * if get(g:, 'nivelo_on_save', 0)
        \ && expand('<afile>') =~? '\.\(pas\|pp\|inc\|dpr\|lpr\|zam\)$' | call s:Nivelo('') | endif
augroup END
